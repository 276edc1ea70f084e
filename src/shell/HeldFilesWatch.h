// The look at the files the open tables connections hold that needs no step: a log deleted or
// replaced by a sync tool is written back into its file before anything can end the program.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <string>

// Looks at the files every open connection holds (LookAtHeldFiles, platform/Database.h) when an
// entry of a folder they lie in changes (a sync tool deletes the log or renames another over it)
// and when the application comes back to the front; it watches each such folder from the opening
// of its connection on (SetTablesOpenedHandler). Idle, it wakes the program for nothing: only a
// folder whose changes the system tells no one of (FolderGivesNotices: a network or FUSE file
// system, where another computer or a program in user space changes it unseen, or a folder the
// system refused to watch, as when too many are watched) is looked at every `interval` too, for
// as long as a connection holds it. What a look finds goes to the replaced handler, as a step's
// finding does. The watch made last takes the tables' opened handler, until it goes.
class THeldFilesWatch : public QObject {
public:
    static constexpr std::chrono::milliseconds kInterval{2000};

    explicit THeldFilesWatch(QObject* parent, std::chrono::milliseconds interval = kInterval);
    ~THeldFilesWatch() override;
    THeldFilesWatch(const THeldFilesWatch&) = delete;
    THeldFilesWatch& operator=(const THeldFilesWatch&) = delete;

    // Looks now.
    void Look();

    // The folders watched through the system's notices, and those looked at every interval.
    QStringList Notified() const { return folders_.directories(); }
    QStringList Polled() const { return polled_; }
    // Whether it looks every interval: only while it has such folders.
    bool Polling() const { return timer_.isActive(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Watches the folders of the connections open now, and those alone.
    void Watch();

    QFileSystemWatcher folders_;
    QStringList polled_;
    QTimer timer_;
};

// Whether the system tells of every change of the folder's entries, whoever made it: not on a
// network file system (another computer's changes reach no notice here) nor on a FUSE one (a
// program in user space changes what it shows unseen), known by statfs's type of the file
// system (FileSystemGivesNotices). False when the folder cannot be asked.
bool FolderGivesNotices(const std::string& folder);
bool FileSystemGivesNotices(unsigned long type);
