#include "window_captions.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStringList>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>

#include <cstdlib>

namespace testsupport {
namespace {

// A caption a Qt widget lays out itself: the room it is given (control
// coordinates) and its alignment flags, as QPainter::drawText takes them.
struct LaidOutText {
    const QWidget* control;
    QString text;
    QRect room;
    int flags;
};

// A caption found by its pixels: `area` of `control` is rendered with the
// text and without it (`show`), and the pixels that differ are its ink.
struct DrawnText {
    QWidget* control;
    QRect area;
    QString text;
    QFont font;
    std::function<void(bool shown)> show;
    // Off for a text Qt paints across a drawn edge by design (a progress
    // bar's text over the end of its fill).
    bool onPlainFace = true;
};

// The name a person finds the control by in the window's code: its own or
// that of the nearest named parent (Qt's inner widgets are named "qt_...").
QString name_of(const QWidget* w) {
    for (const QWidget* p = w; p; p = p->parentWidget())
        if (!p->objectName().isEmpty() && !p->objectName().startsWith(QLatin1String("qt_")))
            return p->objectName();
    return QLatin1String(w->metaObject()->className());
}

QString size_of(const QRect& r) {
    return QStringLiteral("%1x%2").arg(r.width()).arg(r.height());
}

QRect in_window(const QWidget* w, const QRect& r, const QWidget& window) {
    return r.translated(w->mapTo(&window, QPoint()));
}

// The area of `w` that shows: each parent up to the window clips it.
QRect shown_part(const QWidget* w, const QWidget& window) {
    QRect shown = in_window(w, w->rect(), window);
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        shown &= in_window(p, p->rect(), window);
        if (p == &window) break;
    }
    return shown;
}

// The visible widgets painted after `w`, so over it where they meet: its own
// children and the later siblings of it and of each of its parents.
QList<const QWidget*> stacked_above(const QWidget* w, const QWidget& window) {
    QList<const QWidget*> above;
    auto add = [&](const QObjectList& objects, qsizetype from) {
        for (qsizetype i = from; i < objects.size(); ++i) {
            const auto* other = qobject_cast<const QWidget*>(objects[i]);
            if (other && !other->isWindow() && other->isVisible()) above << other;
        }
    };
    add(w->children(), 0);
    for (const QWidget* p = w; p != &window && p->parentWidget(); p = p->parentWidget()) {
        const QObjectList& siblings = p->parentWidget()->children();
        add(siblings, siblings.indexOf(p) + 1);
    }
    return above;
}

// What hides ink that its control paints whole, empty when nothing does.
QString hidden_in_window(const QWidget* control, const QRect& ink, const QWidget& window) {
    const QRect painted = in_window(control, ink, window);
    if (!shown_part(control, window).contains(painted))
        return QStringLiteral("reaches beyond what shows of its control");
    for (const QWidget* other : stacked_above(control, window))
        if (shown_part(other, window).intersects(painted))
            return QStringLiteral("lies under ") + name_of(other);
    return {};
}

// The texts of the item views' cells and of combo boxes, whose models hold
// them; the models' signals are held back while a text is taken out, so the
// window sees no change.
DrawnText model_text(QWidget* control, const QRect& area, const QModelIndex& index,
                     const QFont& font) {
    QAbstractItemModel* model = const_cast<QAbstractItemModel*>(index.model());
    const QVariant text = index.data(Qt::DisplayRole);
    return {control, area, text.toString(), font, [model, index, text](bool shown) {
                const QSignalBlocker quiet(model);
                model->setData(index, shown ? text : QVariant(QString()), Qt::DisplayRole);
            }};
}

void add_captions(QWidget* w, QList<LaidOutText>& laidOut, QList<DrawnText>& drawn) {
    QStyle* style = w->style();
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        const int m = label->margin();
        int flags = static_cast<int>(label->alignment());
        if (label->wordWrap()) flags |= Qt::TextWordWrap;
        laidOut << LaidOutText{w, label->text(), label->contentsRect().adjusted(m, m, -m, -m),
                               flags};
    } else if (const auto* button = qobject_cast<const QPushButton*>(w)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        if (button->autoDefault() || button->isDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
        laidOut << LaidOutText{
            w, button->text(),
            style->subElementRect(QStyle::SE_PushButtonContents, &option, button),
            Qt::AlignCenter | Qt::TextShowMnemonic};
    } else if (const auto* edit = qobject_cast<const QLineEdit*>(w)) {
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.rect = edit->contentsRect();
        option.lineWidth =
            edit->hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
        // The edit keeps two pixels of air at each side, and scrolls its
        // text once the text and the cursor after it do not fit.
        const int tail = 1 + style->pixelMetric(QStyle::PM_TextCursorWidth, &option, edit);
        const QRect room = style->subElementRect(QStyle::SE_LineEditContents, &option, edit)
                               .marginsRemoved(edit->textMargins())
                               .adjusted(2, 0, -2 - tail, 0);
        const QString text =
            edit->displayText().isEmpty() ? edit->placeholderText() : edit->displayText();
        laidOut << LaidOutText{w, text, room, static_cast<int>(edit->alignment())};
    } else if (const auto* tabs = qobject_cast<const QTabBar*>(w)) {
        const int pad = style->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, tabs) / 2;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->isTabVisible(i))
                laidOut << LaidOutText{w, tabs->tabText(i),
                                       tabs->tabRect(i).adjusted(pad, 0, -pad, 0),
                                       Qt::AlignCenter | Qt::TextShowMnemonic};
    } else if (const auto* header = qobject_cast<const QHeaderView*>(w->parentWidget());
               header && w == header->viewport()) {
        // Sections are painted on the viewport; a caption that is too wide
        // is cut short with an ellipsis.
        const int margin = style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        const Qt::Orientation way = header->orientation();
        for (int i = 0; i < header->count(); ++i) {
            if (header->isSectionHidden(i) || header->sectionSize(i) == 0) continue;
            const int at = header->sectionViewportPosition(i);
            const QRect section = way == Qt::Horizontal
                                      ? QRect(at, 0, header->sectionSize(i), w->height())
                                      : QRect(0, at, w->width(), header->sectionSize(i));
            const QVariant align = header->model()->headerData(i, way, Qt::TextAlignmentRole);
            laidOut << LaidOutText{w, header->model()->headerData(i, way).toString(),
                                   section.adjusted(margin, margin, -margin, -margin),
                                   align.isValid() ? align.toInt()
                                                   : static_cast<int>(header->defaultAlignment())};
        }
    } else if (const auto* bar = qobject_cast<const QMenuBar*>(w)) {
        for (QAction* item : bar->actions())
            if (!item->isSeparator())
                laidOut << LaidOutText{w, item->text(), bar->actionGeometry(item),
                                       Qt::AlignCenter | Qt::TextShowMnemonic};
    } else if (auto* combo = qobject_cast<QComboBox*>(w); combo && !combo->isEditable()) {
        // An editable box shows its text in a line edit, measured above.
        const QModelIndex current = combo->model()->index(
            combo->currentIndex(), combo->modelColumn(), combo->rootModelIndex());
        if (current.isValid()) drawn << model_text(combo, combo->rect(), current, combo->font());
    } else if (auto* bar = qobject_cast<QProgressBar*>(w); bar && bar->isTextVisible()) {
        drawn << DrawnText{bar,
                           bar->rect(),
                           bar->text(),
                           bar->font(),
                           [bar, format = bar->format()](bool shown) {
                               bar->setFormat(shown ? format : QString());
                           },
                           false};
    } else if (const auto* view = qobject_cast<const QAbstractItemView*>(w->parentWidget());
               view && w == view->viewport() && !qobject_cast<const QHeaderView*>(view)) {
        // A cell scrolled partly out of the viewport is not cut: scrolling
        // brings it in whole.
        const QAbstractItemModel* model = view->model();
        for (int row = 0; model && row < model->rowCount(view->rootIndex()); ++row)
            for (int column = 0; column < model->columnCount(view->rootIndex()); ++column) {
                const QModelIndex cell = model->index(row, column, view->rootIndex());
                const QRect rect = view->visualRect(cell);
                if (rect.isEmpty() || !w->rect().contains(rect)) continue;
                const QVariant font = cell.data(Qt::FontRole);
                drawn << model_text(w, rect, cell,
                                    font.isValid()
                                        ? qvariant_cast<QFont>(font).resolve(view->font())
                                        : view->font());
            }
    }
}

// What is wrong with a laid-out caption, empty when nothing is.
QString laid_out_fault(const LaidOutText& caption, const QWidget& window) {
    if (caption.text.isEmpty()) return {};
    const QFontMetrics metrics = caption.control->fontMetrics();
    // Laid out as QPainter::drawText lays it out in the room.
    const QRect line = metrics.boundingRect(caption.room, caption.flags, caption.text);
    // Above and below, what counts is the ink: a line's box has air that
    // may be cut without anything of the text going.
    QRect ink = line;
    if (!caption.text.contains(QLatin1Char('\n'))) {
        const QRect glyphs = metrics.tightBoundingRect(caption.text);
        const int baseline = line.top() + metrics.ascent();
        ink.setTop(baseline + glyphs.top());
        ink.setBottom(baseline + glyphs.bottom());
    }
    const QString where = QStringLiteral("%1 \"%2\": ").arg(name_of(caption.control), caption.text);
    if (line.width() > caption.room.width() || ink.top() < caption.room.top() ||
        ink.bottom() > caption.room.bottom())
        return where + QStringLiteral("needs %1 px (ink %2), has %3")
                           .arg(size_of(line), size_of(ink), size_of(caption.room));
    if (const QString hidden = hidden_in_window(caption.control, ink, window); !hidden.isEmpty())
        return where + hidden;
    return {};
}

QImage picture_of(QWidget* control, const QRect& area) {
    QImage picture(area.size(), QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    control->render(&picture, QPoint(), QRegion(area));
    return picture;
}

// The box around the pixels where `a` and `b` differ (`b` null: the pixels
// of `a` that are at least a quarter covered).
QRect ink_box(const QImage& a, const QImage& b) {
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (b.isNull() ? qAlpha(a.pixel(x, y)) >= 64 : a.pixel(x, y) != b.pixel(x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

// The ink of the text drawn whole in `font`, on a canvas with room all round.
// Only its firmer pixels count: the faintest edge of a glyph may vanish into
// a control's face without any of the text being lost.
QRect whole_ink(const QString& text, const QFont& font) {
    const QFontMetrics metrics(font);
    const int air = metrics.height();
    QImage canvas(metrics.horizontalAdvance(text) + 2 * air, 3 * air, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(air, air + metrics.ascent(), text);
    painter.end();
    return ink_box(canvas, QImage());
}

// Whether no edge runs through `box` of the picture: neighbouring pixels
// differ by no more than a smooth shading does.
bool plain_in(const QImage& picture, const QRect& box) {
    const auto near = [](QRgb a, QRgb b) {
        constexpr int kShading = 8;
        return std::abs(qRed(a) - qRed(b)) <= kShading &&
               std::abs(qGreen(a) - qGreen(b)) <= kShading &&
               std::abs(qBlue(a) - qBlue(b)) <= kShading &&
               std::abs(qAlpha(a) - qAlpha(b)) <= kShading;
    };
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QRgb here = picture.pixel(x, y);
            if ((x < box.right() && !near(here, picture.pixel(x + 1, y))) ||
                (y < box.bottom() && !near(here, picture.pixel(x, y + 1))))
                return false;
        }
    return true;
}

// What is wrong with a text found by its pixels, empty when nothing is.
QString drawn_fault(const DrawnText& caption, const QWidget& window) {
    if (caption.text.isEmpty()) return {};
    const QImage with = picture_of(caption.control, caption.area);
    caption.show(false);
    const QImage without = picture_of(caption.control, caption.area);
    caption.show(true);
    const QRect painted = ink_box(with, without);
    const QRect whole = whole_ink(caption.text, caption.font);
    const QString where = QStringLiteral("%1 \"%2\": ").arg(name_of(caption.control), caption.text);
    if (painted.width() < whole.width() || painted.height() < whole.height())
        return where + QStringLiteral("shows ink of %1 px, the whole text has %2")
                           .arg(size_of(painted), size_of(whole));
    if (caption.onPlainFace && !plain_in(without, painted))
        return where + QStringLiteral("runs over an edge drawn in its control");
    if (const QString hidden =
            hidden_in_window(caption.control, painted.translated(caption.area.topLeft()), window);
        !hidden.isEmpty())
        return where + hidden;
    return {};
}

} // namespace

std::string cut_captions(QWidget& window, const QList<PaintedText>& painted) {
    QList<LaidOutText> laidOut;
    QList<DrawnText> drawn;
    for (const PaintedText& text : painted)
        drawn << DrawnText{text.control, text.control->rect(), text.text, text.control->font(),
                           text.show};
    for (QWidget* w : window.findChildren<QWidget*>())
        if (w->isVisible() && !w->isWindow()) add_captions(w, laidOut, drawn);

    QStringList faults;
    for (const LaidOutText& caption : laidOut)
        if (const QString fault = laid_out_fault(caption, window); !fault.isEmpty())
            faults << fault;
    for (const DrawnText& caption : drawn)
        if (const QString fault = drawn_fault(caption, window); !fault.isEmpty()) faults << fault;

    // A menu lays its items out when it opens, at the size it takes then.
    for (QMenu* menu : window.findChildren<QMenu*>()) {
        menu->ensurePolished();
        menu->adjustSize();
        for (QAction* item : menu->actions())
            if (!item->isSeparator() && !menu->rect().contains(menu->actionGeometry(item)))
                faults << (menu->title().isEmpty()
                               ? QStringLiteral("popup menu")
                               : QStringLiteral("menu \"%1\"").arg(menu->title())) +
                              QStringLiteral(": \"%1\" is not shown").arg(item->text());
    }
    return faults.join(QLatin1Char('\n')).toStdString();
}

} // namespace testsupport
