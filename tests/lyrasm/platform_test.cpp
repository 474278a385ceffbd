// The platform layer: dialogs, the event guard, the code page and the
// program folder.
#include "code_page.h"
#include "event_guard.h"
#include "file_dialog.h"
#include "io_error.h"
#include "message_box.h"
#include "program_folder.h"

#include "test_support.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include <unistd.h>

TEST(FileDialog, TranslatesFiltersAndAddsTheDefaultExtension) {
    EXPECT_EQ(platform::qt_name_filters("KelvxxM Log File (*.log)|*.log"),
              QStringList({"KelvxxM Log File (*.log)"}));
    EXPECT_EQ(platform::qt_name_filters("Wave File(*.wav)|*.wav|Any|*.wav;*.raw"),
              QStringList({"Wave File (*.wav)", "Any (*.wav *.raw)"}));

    EXPECT_EQ(platform::with_default_ext("/p/a", ".log"), "/p/a.log");
    EXPECT_EQ(platform::with_default_ext("/p.d/a", "log"), "/p.d/a.log");
    EXPECT_EQ(platform::with_default_ext("/p/a.txt", ".log"), "/p/a.txt");
    EXPECT_EQ(platform::with_default_ext("/p/a", ""), "/p/a");

    platform::ScriptedFileDialogs answers;
    platform::FileDialog save(platform::FileDialogKind::Save);
    save.DefaultExt = ".log";
    save.Filter = "KelvxxM Log File (*.log)|*.log";
    save.FileName = "/old.log";
    answers.Cancel();
    answers.Choose("/p/project");
    EXPECT_FALSE(save.Execute());
    EXPECT_EQ(save.FileName, "/old.log");
    EXPECT_TRUE(save.Execute());
    EXPECT_EQ(save.FileName, "/p/project.log");
    EXPECT_FALSE(save.Execute()); // nothing scripted: cancelled
    ASSERT_EQ(answers.Shown().size(), 3u);
    EXPECT_EQ(answers.Shown()[0].kind, platform::FileDialogKind::Save);
    EXPECT_EQ(answers.Shown()[0].filter, "KelvxxM Log File (*.log)|*.log");
    EXPECT_EQ(answers.Shown()[1].file_name, "/old.log");
}

TEST(MessageBox, ScriptedAnswersAndDefaultButtons) {
    EXPECT_EQ(platform::default_result(platform::MB_OK | platform::MB_ICONERROR), platform::IDOK);
    EXPECT_EQ(platform::default_result(platform::MB_YESNO), platform::IDYES);
    EXPECT_EQ(platform::default_result(platform::MB_OKCANCEL), platform::IDOK);
    {
        platform::ScriptedMessageBoxes boxes;
        boxes.Answer(platform::IDNO);
        EXPECT_EQ(platform::message_box(nullptr, "a?", "Q", platform::MB_YESNO), platform::IDNO);
        EXPECT_EQ(platform::message_box(nullptr, "b", "", 0), platform::IDOK);
        ASSERT_EQ(boxes.Shown().size(), 2u);
        EXPECT_EQ(boxes.Shown()[0].caption, "Q");
        {
            // A nested responder takes over and hands back on its end.
            platform::ScriptedMessageBoxes inner;
            platform::message_box(nullptr, "c", "", 0);
            EXPECT_EQ(inner.Shown().size(), 1u);
        }
        platform::message_box(nullptr, "d", "", 0);
        EXPECT_EQ(boxes.Shown().size(), 3u);
    }
}

// Shows a real box and, once it is up, hands it to `act`; returns the result.
template <typename Act> int answer_real_box(const QString& caption, int flags, Act act) {
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            poll.stop();
            act(*box);
        }
    });
    poll.start(10);
    return platform::message_box(nullptr, "text", caption, flags);
}

TEST(MessageBox, RealBoxHasACloseButtonAloneAndRoomForItsCaption) {
    const QString caption = "Program Starts Failure!";
    Qt::WindowFlags flags;
    int width = 0, needed = 0;
    answer_real_box(caption, platform::MB_OK | platform::MB_ICONWARNING, [&](QMessageBox& box) {
        flags = box.windowFlags();
        width = box.width();
        QFont bold = box.font();
        bold.setBold(true);
        // The caption in bold beside openbox's window icon and its three
        // title bar buttons, which take 110 pixels of the width.
        needed = QFontMetrics(bold).horizontalAdvance(caption) + 110;
        box.close();
    });
    // Exactly the hints asked for, not the window system's defaults.
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_GE(width, needed);

    // A Yes/No box has no cancel: Escape and the close button answer No.
    const int yesNo = platform::MB_YESNO | platform::MB_ICONWARNING;
    EXPECT_EQ(answer_real_box("WARNING", yesNo,
                              [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }),
              platform::IDNO);
    EXPECT_EQ(answer_real_box("WARNING", yesNo, [](QMessageBox& box) { box.close(); }),
              platform::IDNO);
}

TEST(EventGuard, HandsEveryEscapingExceptionToTheHandler) {
    platform::EventGuard guard;
    QStringList seen;
    guard.OnException = [&](QObject*, const std::exception& e) {
        seen << QString::fromLocal8Bit(e.what());
        throw std::runtime_error("the handler fails too"); // must not escape
    };
    QAction action;
    int steps = 0;
    guard.Connect(&action, &QAction::triggered, [&] {
        ++steps;
        throw platform::io_error(21);
    });
    bool lastChecked = false;
    guard.Connect(&action, &QAction::triggered, [&](bool checked) { lastChecked = checked; });
    action.setCheckable(true);
    action.trigger();
    EXPECT_EQ(steps, 1);
    EXPECT_TRUE(lastChecked); // the second handler ran after the first failed

    guard.Run(nullptr, [] { throw 42; });
    guard.Run(nullptr, [] { throw std::out_of_range("index"); });
    EXPECT_EQ(seen, QStringList({"I/O error 21", "", "index"}));

    guard.OnException = nullptr;
    guard.Run(nullptr, [] { throw 1; }); // nobody listening: dropped
}

TEST(FileDialog, OpensInAFolderItCanShow) {
    testsupport::TempDir dir;
    const std::string own = testsupport::make_undecodable_folder(dir, "prog").own;
    const QByteArray before = platform::to_file_name(platform::current_folder());
    ASSERT_EQ(::chdir(own.c_str()), 0);
    QString shown;
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            shown = dialog->directory().absolutePath();
            dialog->reject();
        }
    });
    platform::FileDialog save(platform::FileDialogKind::Save);
    EXPECT_FALSE(save.Execute());
    ASSERT_EQ(::chdir(before.constData()), 0);
    EXPECT_EQ(shown, QString::fromStdString(dir.path()));
}

TEST(CodePage, RefusesNamesItCannotHold) {
    QByteArray out = "keep";
    EXPECT_TRUE(platform::to_ansi_exact("/tmp/voix é.wav", out));
    EXPECT_EQ(platform::from_ansi(out), "/tmp/voix é.wav");
    EXPECT_TRUE(platform::to_ansi_exact(QChar(0xFEFF) + QString("v.wav"), out));
    EXPECT_EQ(out, "\xEF\xBB\xBFv.wav");
    QByteArray untouched = "keep";
    EXPECT_FALSE(platform::to_ansi_exact(QString("a") + QChar(0xDC00), untouched));
    EXPECT_EQ(untouched, "keep");
    // Each name holds one sequence at a bound of UTF-8. One that decodes is
    // taken byte for byte; one that does not comes back as itself as a file
    // name and is refused for a script, never turned into EF BF BD or into
    // the character an overlong or out-of-range form would spell.
    const struct {
        const char* bytes;
        bool decodes;
    } names[] = {
        {"n\x7F.wav", true},
        {"n\xC2\x80.wav", true},
        {"n\xDF\xBF.wav", true},
        {"n\xE0\xA0\x80.wav", true},
        {"n\xED\x9F\xBF.wav", true},
        {"n\xEE\x80\x80.wav", true},
        {"n\xEF\xBF\xBF.wav", true},
        {"n\xF0\x90\x80\x80.wav", true},
        {"n\xF4\x8F\xBF\xBF.wav", true},
        {"n\x80.wav", false}, // a continuation byte alone
        {"n\xBF.wav", false},
        {"n\xC0\x80.wav", false}, // overlong two-byte forms
        {"n\xC1\xBF.wav", false},
        {"n\xC2\xC0.wav", false},     // a lead without its continuation
        {"caf\xE9.wav", false},       // Latin-1
        {"n\xE0\x80\x80.wav", false}, // overlong three-byte forms
        {"n\xE0\x9F\xBF.wav", false},
        {"n\xED\xA0\x80.wav", false}, // surrogates
        {"n\xED\xBF\xBF.wav", false},
        {"cut\xE2\x82.wav", false},       // cut short
        {"n\xF0\x8F\xBF\xBF.wav", false}, // an overlong four-byte form
        {"n\xF4\x90\x80\x80.wav", false}, // past U+10FFFF
        {"n\xF5\x80\x80\x80.wav", false},
        {"n\xF7\xBF\xBF\xBF.wav", false},
        {"n\xF8\x88\x80\x80\x80.wav", false},
        {"n\xFE.wav", false},
        {"n\xFF.wav", false},
    };
    const auto hex = [](const QByteArray& bytes) { return bytes.toHex(' ').toStdString(); };
    for (const auto& name : names) {
        const QByteArray bytes = name.bytes;
        const QString text = platform::from_file_name(bytes);
        EXPECT_EQ(hex(platform::to_file_name(text)), hex(bytes));
        QByteArray out = "keep";
        EXPECT_EQ(platform::to_ansi_exact(text, out), name.decodes) << hex(bytes);
        EXPECT_EQ(hex(out), hex(name.decodes ? bytes : QByteArray("keep")));
    }
}

TEST(ProgramFolder, IsTheFolderOfTheRunningProgram) {
    const QString folder = platform::program_folder();
    // Run again from another folder (below), this program tells its folder
    // through the file that the variable names.
    if (const char* out = std::getenv("PROGRAM_FOLDER_TO")) {
        testsupport::write_file(out, platform::to_file_name(folder).toStdString());
        return;
    }
    EXPECT_TRUE(folder.endsWith('/'));
    EXPECT_EQ(folder, QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath() + "/");

    // A folder whose name does not decode is that folder, byte for byte.
    testsupport::TempDir dir;
    const std::string own = testsupport::make_undecodable_folder(dir, "prog").own;
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    if (::link(self.c_str(), (own + "/tests").c_str()) != 0)
        std::filesystem::copy_file(self, own + "/tests");
    const std::string told = dir.file("told");
    const auto run =
        testsupport::run_program({"/usr/bin/env", "PROGRAM_FOLDER_TO=" + told, own + "/tests",
                                  "--gtest_filter=ProgramFolder.IsTheFolderOfTheRunningProgram"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(testsupport::read_file(told), own + "/");
}
