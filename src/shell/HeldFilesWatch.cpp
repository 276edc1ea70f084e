// The look at the files the open tables connections hold that needs no step.
#include "shell/HeldFilesWatch.h"

#include <sys/vfs.h>

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <algorithm>
#include <array>

#include "platform/Database.h"

namespace {

// The watch that holds the tables' opened handler: the one made last.
THeldFilesWatch* handlerHolder = nullptr;

}  // namespace

THeldFilesWatch::THeldFilesWatch(QObject* parent, std::chrono::milliseconds interval)
    : QObject(parent) {
    connect(&folders_, &QFileSystemWatcher::directoryChanged, this, &THeldFilesWatch::Look);
    connect(&timer_, &QTimer::timeout, this, &THeldFilesWatch::Look);
    timer_.setInterval(interval);
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
    // A folder is watched from the opening of its connection on, not from the next look.
    handlerHolder = this;
    SetTablesOpenedHandler([this](const std::string&) {
        if (QThread::currentThread() == thread())
            Watch();
        else
            QMetaObject::invokeMethod(this, &THeldFilesWatch::Watch, Qt::QueuedConnection);
    });
    Watch();
}

THeldFilesWatch::~THeldFilesWatch() {
    if (handlerHolder != this) return;
    handlerHolder = nullptr;
    SetTablesOpenedHandler({});
}

void THeldFilesWatch::Look() {
    LookAtHeldFiles();
    Watch();
}

void THeldFilesWatch::Watch() {
    QStringList open;
    for (const std::string& folder : OpenTablesFolders()) open << QString::fromStdString(folder);
    QStringList gone;
    for (const QString& folder : folders_.directories())
        if (!open.contains(folder)) gone << folder;
    if (!gone.isEmpty()) folders_.removePaths(gone);
    polled_.removeIf([&](const QString& folder) { return !open.contains(folder); });
    QStringList added;
    for (const QString& folder : open) {
        if (folders_.directories().contains(folder) || polled_.contains(folder)) continue;
        if (FolderGivesNotices(folder.toStdString()))
            added << folder;
        else
            polled_ << folder;
    }
    // What the system would not watch is looked at every interval.
    if (!added.isEmpty()) polled_ << folders_.addPaths(added);
    if (polled_.isEmpty())
        timer_.stop();
    else if (!timer_.isActive())
        timer_.start();
}

bool THeldFilesWatch::eventFilter(QObject* watched, QEvent* event) {
    // The user comes back to the program (or leaves it): what changed meanwhile is seen before
    // anything else. A look costs a few calls to the system, so one when it is left does no harm.
    if (watched == QCoreApplication::instance() &&
        (event->type() == QEvent::ApplicationActivate ||
         event->type() == QEvent::ApplicationStateChange))
        Look();
    return QObject::eventFilter(watched, event);
}

bool FileSystemGivesNotices(unsigned long type) {
    // statfs's types (linux/magic.h and the file systems' own) of the file systems whose entries
    // change without this system's knowing: network and cluster file systems, and FUSE.
    static constexpr std::array<unsigned long, 17> kUnseen = {
        0x6969,      // NFS
        0x517B,      // SMB
        0xFF534D42,  // CIFS
        0xFE534D42,  // SMB2
        0x65735546,  // FUSE (sshfs, rclone, virtiofs, the desktop's network places)
        0x01021997,  // 9P
        0x00C36400,  // Ceph
        0x5346414F,  // AFS
        0x6B414653,  // kAFS
        0x73757245,  // Coda
        0x564C,      // NCP
        0x7461636F,  // OCFS2
        0x01161970,  // GFS2
        0x0BD00BD0,  // Lustre
        0x47504653,  // GPFS
        0x786F4256,  // VirtualBox's shared folders
        0xBACBACBC,  // VMware's shared folders
    };
    return std::ranges::find(kUnseen, type) == kUnseen.end();
}

bool FolderGivesNotices(const std::string& folder) {
    struct statfs system {};
    return ::statfs(folder.c_str(), &system) == 0 &&
           FileSystemGivesNotices(static_cast<unsigned long>(system.f_type));
}
