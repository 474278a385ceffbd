// The writer window: start state, option flags, the connection display, the
// enabled states around loads and operations, device changes, the Tools and
// About menus, and the form's geometry.
#include "Main.h"

#include "code_page.h"
#include "file_dialog.h"
#include "message_box.h"
#include "shell.h"

#include "held_controls.h"
#include "test_support.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <stdexcept>
#include <sys/stat.h>

namespace {

// Stands in for the desktop's opener of files, and records what it is given.
class DesktopOpener : public QObject {
    Q_OBJECT

  public:
    // Registers this object as Qt's handler for "file" URLs, so a local file the window asks the
    // desktop to open lands in Open instead of a real program. The destructor removes the handler,
    // so a later test reaches the desktop's real opener again.
    DesktopOpener() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
    ~DesktopOpener() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    // Every URL handed over, in order. Tests compare the whole list, so an extra or repeated open
    // fails them.
    QList<QUrl> opened;

  public slots:
    // Must stay a slot named exactly "Open", because the constructor registers it with
    // setUrlHandler by that string.
    void Open(const QUrl& url) { opened << url; }
};

// Each test gets a fresh temporary program folder and scripted message boxes. The boxes record
// every box shown and give back answers queued with Answer.
class Window : public ::testing::Test {
  protected:
    testsupport::TempDir dir;
    platform::ScriptedMessageBoxes boxes;

    // Ends in '/' because the form takes its program folder in that form. The Tools test expects
    // names from Setup.ini to be joined to it by plain concatenation, as in Folder() +
    // "../tools/ed".
    QString Folder() const { return QString::fromStdString(dir.path()) + '/'; }
    // An empty string writes nothing, so the form sees no Setup.ini, or whichever one an earlier
    // Make left in the same folder. A non-empty one is written first, because the constructor
    // reads the settings.
    std::unique_ptr<TForm1> Make(const std::string& ini = "") {
        if (!ini.empty()) testsupport::write_file(dir.file("Setup.ini"), ini);
        return std::make_unique<TForm1>(Folder());
    }

    // Separators become "-", so a caption list also shows where the separator sits, as in the
    // About menu.
    static QStringList Captions(QMenu* menu) {
        QStringList texts;
        for (QAction* a : menu->actions())
            texts << (a->isSeparator() ? "-" : a->text());
        return texts;
    }
    // Text colour of the connection field: red (255,0,0) while disconnected, blue (0,0,255) once a
    // writer is shown.
    static QColor Ink(const TForm1& f) { return f.ED_WrtCnt->palette().color(QPalette::Text); }
};

} // namespace

TEST_F(Window, StartsDisconnectedWithTheFormsMenusAndMarks) {
    auto form = Make();
    TForm1& f = *form;
    EXPECT_EQ(f.windowTitle(), "fuselok USB writer");
    EXPECT_EQ(f.ED_WrtCnt->text(), "Writer Disconnect");
    EXPECT_EQ(Ink(f), QColor(255, 0, 0));
    // Nothing that needs the writer can be pressed; the path and the other
    // menus can.
    EXPECT_EQ(HeldControls(f),
              std::vector<bool>({false, true, true, false, true, false, false, false}));
    EXPECT_FALSE(f.Busy());

    EXPECT_EQ(f.DM_Path->text(), "");
    EXPECT_EQ(f.DM_CheckSum->text(), "--");
    EXPECT_EQ(f.DM_Event->text(), "");
    EXPECT_EQ(f.DM_Percent->text(), "100%");
    EXPECT_EQ(f.DM_Progress->value(), 0);
    EXPECT_EQ(f.DM_Verify->text(), "Verify");
    // The save dialog starts with a default name and an empty filter.
    EXPECT_EQ(f.DG_Save->FileName, "read.bin");
    EXPECT_EQ(f.DG_Save->Filter, "");

    // Top-level captions come from the menu bar's own actions. The Verify submenu is missing here
    // because it starts disabled and hidden from this list only by name.
    QStringList bar;
    for (QAction* a : f.MainMenu->actions())
        bar << a->text();
    EXPECT_EQ(bar, QStringList({"Option", "Tools", "About"}));
    EXPECT_EQ(Captions(f.MainMenu_Option), QStringList({"Erase", "Write", "Verify"}));
    EXPECT_EQ(Captions(f.MainMenu_DME), QStringList({"Blank Check After Erase"}));
    EXPECT_EQ(Captions(f.MainMenu_DMW),
              QStringList({"Erase Data Before Write", "Verify Data After Write"}));
    EXPECT_EQ(Captions(f.MainMenu_DMV), QStringList({"Read As File"}));
    EXPECT_EQ(Captions(f.MainMenu_Tools), QStringList({" Editor"}));
    EXPECT_EQ(Captions(f.MainMenu_About),
              QStringList({"Writer Version: Unknow", "Software Version:Unknow",
                           "Device Supported: ", "-", "Quenda Web Site"}));
    // Three option marks start on and Read As File starts off, with no Setup.ini involved.
    EXPECT_TRUE(f.MainMenu_DBCAE->isChecked());
    EXPECT_TRUE(f.MainMenu_DEDBW->isChecked());
    EXPECT_TRUE(f.MainMenu_DVDAW->isChecked());
    EXPECT_FALSE(f.MainMenu_DRAF->isChecked());
    EXPECT_FALSE(f.MainMenu_DMV->menuAction()->isEnabled());
    EXPECT_FALSE(f.MainMenu_Tools_Editor->isEnabled());
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(Window, EachOptionClickFlipsItsMarkOnceAndMarksAreNotKept) {
    auto form = Make("[System]\nEngMode=1\n");
    for (QAction* item : {form->MainMenu_DBCAE, form->MainMenu_DEDBW, form->MainMenu_DVDAW}) {
        SCOPED_TRACE(item->text().toStdString());
        item->trigger(); // through Qt's own check handling and the guard
        EXPECT_FALSE(item->isChecked());
        item->trigger();
        EXPECT_TRUE(item->isChecked());
    }
    // Read As File also renames the Verify button to "Read", and back to "Verify" when cleared.
    form->MainMenu_DRAF->trigger();
    EXPECT_TRUE(form->MainMenu_DRAF->isChecked());
    EXPECT_EQ(form->DM_Verify->text(), "Read");
    form->MainMenu_DRAF->trigger();
    EXPECT_FALSE(form->MainMenu_DRAF->isChecked());
    EXPECT_EQ(form->DM_Verify->text(), "Verify");

    // Marks are changed here and the form is destroyed. The next form reuses the same Setup.ini
    // (EngMode=1) yet starts with the defaults, so marks live only in the window.
    form->MainMenu_DBCAE->trigger();
    form->MainMenu_DRAF->trigger();
    form.reset();
    auto next = Make();
    EXPECT_TRUE(next->MainMenu_DBCAE->isChecked());
    EXPECT_FALSE(next->MainMenu_DRAF->isChecked());
    EXPECT_EQ(next->DM_Verify->text(), "Verify");
}

TEST_F(Window, ConnectionStateDrivesTheDisplayAndTheWriterControls) {
    bool connectedBeforeSettings = false;
    // The callback runs inside the constructor. That lets the test connect a writer before
    // Setup.ini has been read.
    TForm1 f(Folder(), [&](TForm1& form) {
        // The constructor's search runs before Setup.ini is read.
        EXPECT_EQ(form.ED_WrtCnt->text(), "Writer Disconnect");
        EXPECT_TRUE(form.EditorPath.isEmpty());
        // Major and minor parts are joined with a dot, so "1" and "5" show as "Writer Version:
        // 1.5".
        form.ShowWriterState(true, "1", "5");
        connectedBeforeSettings = true;
    });
    // Guards against the callback never running, which would leave its checks silently unexecuted.
    ASSERT_TRUE(connectedBeforeSettings);
    EXPECT_EQ(f.ED_WrtCnt->text(), "Writer Connect");
    EXPECT_EQ(Ink(f), QColor(0, 0, 255));
    EXPECT_EQ(f.MainMenu_HwVer->text(), "Writer Version: 1.5");
    EXPECT_EQ(HeldControls(f), std::vector<bool>(8, true));
}

TEST_F(Window, HeldControlsFollowTheConnectionWhenReleased) {
    auto form = Make("[System]\nEngMode=1\n[Path]\nEditor=lyrasm\n");
    TForm1& f = *form;
    f.ShowWriterState(true, "1", "0");

    // Holding the controls disables all eight and marks the window busy, whatever the connection
    // state.
    f.EnableControls(false);
    EXPECT_EQ(HeldControls(f), std::vector<bool>(8, false));
    EXPECT_TRUE(f.Busy());
    // Not in EnableControls' list: it keeps what Setup.ini gave it.
    EXPECT_TRUE(f.MainMenu_Tools_Editor->isEnabled());
    // The writer goes away mid-operation: shown at once, but nothing enabled.
    f.ShowWriterState(false);
    EXPECT_EQ(f.ED_WrtCnt->text(), "Writer Disconnect");
    EXPECT_EQ(HeldControls(f), std::vector<bool>(8, false));
    EXPECT_FALSE(f.close()); // a running operation keeps the window

    // Releasing the controls restores the pattern for the current connection (disconnected here),
    // not all eight.
    f.EnableControls(true);
    EXPECT_FALSE(f.Busy());
    EXPECT_EQ(HeldControls(f),
              std::vector<bool>({false, true, true, false, true, false, false, false}));

    // Connect again and cycle the hold: with a writer present, release enables all eight, and the
    // Verify submenu is enabled too.
    f.ShowWriterState(true, "1", "0");
    f.EnableControls(false);
    f.EnableControls(true);
    EXPECT_EQ(HeldControls(f), std::vector<bool>(8, true));
    EXPECT_TRUE(f.MainMenu_DMV->menuAction()->isEnabled());
    // With no operation running, the window can close.
    EXPECT_TRUE(f.close());
}

TEST_F(Window, ReturnAndKeypadEnterPressTheFocusedButton) {
    platform::ScriptedFileDialogs dialogs;
    auto form = Make();
    form->ShowWriterState(true, "1", "0");
    form->show();
    // Key clicks go to the focus widget, which Qt tracks only for the active window.
    QApplication::setActiveWindow(form.get());
    form->DM_Load->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), form->DM_Load);
    // Return on the focused Load button opens exactly one file dialog.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(dialogs.Shown().size(), 1u);
    form->DM_Erase->setFocus();
    // The queued No answers the erase confirmation, so the operation ends as "Cancelled!".
    boxes.Answer(platform::IDNO);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(form->DM_Event->text(), "Cancelled!");
    // A button that is disabled stays dead.
    form->ShowWriterState(false);
    QTest::keyClick(form->DM_Erase, Qt::Key_Return);
    // Still one box, the earlier erase confirmation, so the disabled button did nothing on Return.
    EXPECT_EQ(boxes.Shown().size(), 1u);
}

TEST_F(Window, OnlyTheFourDeviceEventsReachTheConnection) {
    auto form = Make();
    std::vector<unsigned> seen;
    // The hook stands in for the connection code. It records each code it receives and throws for
    // one code, to check that the window catches the exception.
    form->OnDeviceChange = [&](unsigned code) {
        seen.push_back(code);
        if (code == TForm1::DBT_CONFIGCHANGED) throw std::runtime_error("search failed");
    };
    // Of these seven codes only four are passed on; 0x0007, 0x8001 and 0 are dropped before the
    // hook.
    for (unsigned code : {0x8000u, 0x0007u, 0x8003u, 0x8001u, 0x8004u, 0x0018u, 0u})
        form->WndProc(code);
    EXPECT_EQ(seen, std::vector<unsigned>({0x8000, 0x8003, 0x8004, 0x0018}));
    // What escapes the connection code is shown, not carried into Qt.
    ASSERT_EQ(boxes.Shown().size(), 1u);
    // The box shows the exception's message under the program's caption.
    EXPECT_EQ(boxes.Shown()[0].text, "search failed");
    EXPECT_EQ(boxes.Shown()[0].caption, "fuselok");
}

TEST_F(Window, ToolsEditorStartsTheEditorBesideTheProgram) {
    {
        // Records what the window asks the shell to open instead of running it.
        platform::RecordedShell shell;
        auto form = Make("[Path]\nEditor=../tools/ed\n");
        EXPECT_EQ(form->EditorPath, "../tools/ed");
        form->MainMenu_Tools_Editor->trigger();
        form->MainMenu_WebSite->trigger();
        ASSERT_EQ(shell.Opened().size(), 2u);
        EXPECT_EQ(shell.Opened()[0], Folder() + "../tools/ed"); // joined as it stands
        // The web site item opens a page under doc/ in the program folder, not a remote address.
        EXPECT_EQ(shell.Opened()[1], Folder() + "doc/fuselok.html");
    }
    // Through the real shell: the editor is a program and is started in the
    // writer program's current folder, not its own.
    testsupport::write_file(dir.file("ed"), "#!/bin/sh\nd=$(dirname \"$0\")\n"
                                            "pwd -P >\"$d/cwd\" && mv \"$d/cwd\" \"$d/started\"\n");
    ::chmod(dir.file("ed").c_str(), 0755);
    // The editor script writes its working folder to "cwd" and then renames it to "started". The
    // existence of "started" therefore means its content is complete.
    auto form = Make("[Path]\nEditor=ed\n");
    form->MainMenu_Tools_Editor->trigger();
    // The editor starts asynchronously, so the test polls for up to ten seconds rather than
    // checking at once.
    QDeadlineTimer deadline(10000);
    while (!testsupport::file_exists(dir.file("started")) && !deadline.hasExpired())
        QThread::msleep(20);
    ASSERT_TRUE(testsupport::file_exists(dir.file("started")));
    // The path is compared with the test process's own canonical current folder. That shows the
    // editor did not start in the program folder.
    EXPECT_EQ(testsupport::read_file(dir.file("started")),
              QDir::current().canonicalPath().toStdString() + "\n");
    EXPECT_TRUE(boxes.Shown().empty());

    // Not a program: not started, but handed to the desktop.
    ::chmod(dir.file("ed").c_str(), 0644);
    // Installed after chmod 0644, so only the non-program start is routed to the recorder.
    const DesktopOpener desktop;
    form->MainMenu_Tools_Editor->trigger();
    // The desktop gets the full local path, program folder joined with the Setup.ini name.
    EXPECT_EQ(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(Folder() + "ed")});
}

TEST_F(Window, AProgramFolderWhoseNameDoesNotDecodeKeepsItsOwnFiles) {
    // Each folder has settings and an editor of its own.
    const auto [own, twin] = testsupport::make_undecodable_folder(dir, "prog");
    for (const std::string& folder : {own, twin}) {
        testsupport::write_file(folder + "/ed", "#!/bin/sh\n: > \"$(dirname \"$0\")/started\"\n");
        ::chmod((folder + "/ed").c_str(), 0755);
    }
    testsupport::write_file(own + "/Setup.ini",
                            "[System]\nEngMode=1\nVersion=own\n[Path]\nEditor=ed\n");
    testsupport::write_file(twin + "/Setup.ini", "[System]\nVersion=twin\n[Path]\nEditor=ed\n");

    // The folder is passed as the QString that from_file_name makes from its raw bytes, as the
    // real program would receive it.
    TForm1 form(platform::from_file_name(QByteArray::fromStdString(own + "/")));
    // Only own's Setup.ini sets EngMode=1, so an enabled Verify menu proves that file was read.
    EXPECT_TRUE(form.MainMenu_DMV->menuAction()->isEnabled());
    EXPECT_EQ(form.MainMenu_SwVer->text(), "Software Version:own");
    form.MainMenu_Tools_Editor->trigger();
    QDeadlineTimer deadline(10000);
    while (!testsupport::file_exists(own + "/started") && !deadline.hasExpired())
        QThread::msleep(20);
    EXPECT_TRUE(testsupport::file_exists(own + "/started"));
    EXPECT_FALSE(testsupport::file_exists(twin + "/started"));
    // The web page reaches the desktop under the bytes of its name.
    const DesktopOpener desktop;
    ::mkdir((own + "/doc").c_str(), 0755);
    testsupport::write_file(own + "/doc/fuselok.html", "");
    form.MainMenu_WebSite->trigger();
    // The expected URL is built from the folder's raw bytes, with the undecodable byte
    // percent-encoded, rather than from a decoded QString.
    EXPECT_EQ(desktop.opened,
              QList<QUrl>{QUrl::fromEncoded(QByteArray::fromStdString("file://" + dir.path()) +
                                            "/prog%E9/doc/fuselok.html")});

    // A path in Setup.ini must fit the code page: "ed" and E9 in Latin-1
    // would otherwise start a program of another name.
    platform::RecordedShell shell;
    // An editor name holding a byte outside the code page replaces the Setup.ini read by the next
    // form.
    testsupport::write_file(own + "/Setup.ini", "[Path]\nEditor=ed\xE9\n");
    TForm1 other(platform::from_file_name(QByteArray::fromStdString(own + "/")));
    other.MainMenu_Tools_Editor->trigger();
    // The shell is never asked to open anything, so such a name is refused rather than started.
    EXPECT_TRUE(shell.Opened().empty());
}

TEST_F(Window, TheTabSheetHoldsItsComponentsAndTheDisplayClearsTheTab) {
    auto form = Make();
    form->show();
    // Every direct child of the tab page must lie wholly inside the page. The object name is
    // printed for any that does not.
    for (QWidget* w : form->Writer->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        EXPECT_TRUE(form->Writer->rect().contains(w->geometry())) << w->objectName().toStdString();
    // The tab's rectangle is moved into central-widget coordinates so it can be compared with the
    // connection field's geometry.
    const QRect tab = form->PG_Main->tabBar()->tabRect(0).translated(
        form->PG_Main->tabBar()->mapTo(form->centralWidget(), QPoint(0, 0)));
    EXPECT_FALSE(tab.intersects(form->ED_WrtCnt->geometry()));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
}

#include "window_test.moc"
