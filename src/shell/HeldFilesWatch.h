// The look at the files the open tables connections hold that needs no step: a log deleted or
// replaced by a sync tool is written back into its file before anything can end the program.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <chrono>

// Looks at the files every open connection holds (LookAtHeldFiles, platform/Database.h) when an
// entry of a folder they lie in changes (a sync tool deletes the log or renames another over it),
// when the application comes back to the front, and every `interval` (a folder the system cannot
// watch: a network mount, or too many watches), and at each look watches the folders of the
// connections open then. What it finds goes to the replaced handler, as a step's finding does.
class THeldFilesWatch : public QObject {
public:
    static constexpr std::chrono::milliseconds kInterval{2000};

    explicit THeldFilesWatch(QObject* parent, std::chrono::milliseconds interval = kInterval);

    // Looks now.
    void Look();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QFileSystemWatcher folders_;
    QTimer timer_;
};
