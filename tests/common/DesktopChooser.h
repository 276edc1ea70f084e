// The folder and name that the desktop's file chooser proposes, for the tests that a chooser
// opens where the user's files are, never in the program's own folder (its working folder).
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QStringList>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "common/ScopedHome.h"

// Opens the chooser with `open` twice, under a home folder of its own below `root` that holds
// the desktop's folder `desktopFolder` ("Pictures", "Documents") and under one that does not:
// the chooser proposes that folder, else the home folder, with `name` in its name field. It is
// closed without a choice.
inline void ExpectChooserOpensIn(const std::string& root, const char* desktopFolder,
                                 const std::function<void()>& open, const QString& name = {}) {
    int run = 0;
    for (const bool present : {true, false}) {
        SCOPED_TRACE(present ? "with the desktop's folder" : "without it");
        const ScopedHome home(root + "/chooser" + std::to_string(++run));
        const std::filesystem::path start = present
                                                ? std::filesystem::path(home.Path()) / desktopFolder
                                                : std::filesystem::path(home.Path());
        std::filesystem::create_directories(start);
        const auto proposed = std::make_shared<QStringList>();
        QTimer::singleShot(0, [proposed] {
            auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(chooser, nullptr);
            *proposed << chooser->directory().absolutePath();
            if (auto* edit = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                *proposed << edit->text();
            chooser->reject();
        });
        open();
        EXPECT_EQ(*proposed, (QStringList{QString::fromStdString(start.string()), name}));
    }
}
