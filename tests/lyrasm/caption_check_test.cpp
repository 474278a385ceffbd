// The check the window pictures rely on, fed captions known to be cut: one
// control of each kind it looks at, each with a fifth too little room for
// its caption, and one caption that fits.
#include "window_captions.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

const QString kCaption = QStringLiteral("A caption a little too long for its place");

// Paints its text itself, unclipped, from inside a frame drawn on the left
// side of it: a text longer than the frame runs across the frame's edge.
class FramedText : public QWidget {
  public:
    using QWidget::QWidget;
    QString Text;
    int FrameWidth = 0;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.drawRect(0, 0, FrameWidth - 1, height() - 1);
        painter.drawText(rect().adjusted(4, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, Text);
    }
};

} // namespace

TEST(CaptionCheck, NamesEveryCaptionThatDoesNotFit) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    const int needs = window.fontMetrics().horizontalAdvance(kCaption);
    const int narrow = needs * 4 / 5;
    auto add = [&](QWidget* control, const char* name) {
        control->setObjectName(QLatin1String(name));
        control->setFixedWidth(narrow);
        column->addWidget(control);
    };

    // The text spills into the label's margins, inside the label: only its
    // room tells that it does not fit.
    auto* label = new QLabel(kCaption);
    label->setAlignment(Qt::AlignCenter);
    label->setMargin(needs / 8);
    add(label, "Label");
    label->setFixedWidth(narrow + 2 * label->margin());
    add(new QPushButton(kCaption), "Button");
    add(new QLineEdit(kCaption), "Edit");
    auto* tabs = new QTabBar;
    tabs->setUsesScrollButtons(false);
    tabs->setElideMode(Qt::ElideRight);
    tabs->addTab(kCaption);
    add(tabs, "Tabs");
    auto* combo = new QComboBox;
    combo->addItem(kCaption);
    add(combo, "Combo");
    auto* progress = new QProgressBar;
    progress->setFormat(kCaption);
    progress->setValue(0);
    add(progress, "Progress");
    auto* table = new QTableWidget(1, 1);
    table->setHorizontalHeaderItem(0, new QTableWidgetItem(kCaption));
    table->setItem(0, 0, new QTableWidgetItem(kCaption));
    table->horizontalHeader()->setObjectName(QStringLiteral("Header"));
    table->verticalHeader()->hide();
    table->setWordWrap(false);
    table->horizontalHeader()->resizeSection(0, narrow);
    add(table, "Table");
    table->setFixedWidth(2 * narrow);
    auto* painted = new FramedText;
    painted->Text = kCaption;
    painted->FrameWidth = narrow;
    painted->setFixedHeight(window.fontMetrics().height() + 4);
    add(painted, "Painted");
    painted->setFixedWidth(2 * narrow);

    auto* bar = new QMenuBar(&window);
    bar->setObjectName(QStringLiteral("MenuBar"));
    column->setMenuBar(bar);
    QMenu* menu = bar->addMenu(kCaption);
    menu->addAction(QStringLiteral("Shown"));
    menu->addAction(QStringLiteral("Hidden"))->setVisible(false);

    auto* fits = new QComboBox;
    fits->addItem(QStringLiteral("Fits"));
    column->addWidget(fits);
    window.show();
    bar->setFixedWidth(narrow);

    const QString cuts = QString::fromStdString(
        testsupport::cut_captions(window, {{painted, kCaption, [painted](bool shown) {
                                                painted->Text = shown ? kCaption : QString();
                                            }}}));
    for (const char* name : {"Label", "Button", "Edit", "Tabs", "Combo", "Progress", "Table",
                             "Header", "Painted", "MenuBar"})
        EXPECT_TRUE(cuts.contains(QStringLiteral("%1 \"%2\": ").arg(name, kCaption)))
            << name << " is missing from:\n"
            << cuts.toStdString();
    EXPECT_TRUE(cuts.contains(QStringLiteral("menu \"%1\": \"Hidden\" is not shown").arg(kCaption)))
        << cuts.toStdString();
    EXPECT_FALSE(cuts.contains(QStringLiteral("Fits"))) << cuts.toStdString();
}
