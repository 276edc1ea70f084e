// The look at the files the open tables connections hold that needs no step.
#include "shell/HeldFilesWatch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QStringList>
#include <string>

#include "platform/Database.h"

THeldFilesWatch::THeldFilesWatch(QObject* parent, std::chrono::milliseconds interval)
    : QObject(parent) {
    connect(&folders_, &QFileSystemWatcher::directoryChanged, this, &THeldFilesWatch::Look);
    connect(&timer_, &QTimer::timeout, this, &THeldFilesWatch::Look);
    timer_.start(interval);
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

void THeldFilesWatch::Look() {
    LookAtHeldFiles();
    QStringList open;
    for (const std::string& folder : OpenTablesFolders()) open << QString::fromStdString(folder);
    QStringList gone;
    for (const QString& folder : folders_.directories())
        if (!open.contains(folder)) gone << folder;
    if (!gone.isEmpty()) folders_.removePaths(gone);
    QStringList added;
    for (const QString& folder : open)
        if (!folders_.directories().contains(folder)) added << folder;
    if (!added.isEmpty()) folders_.addPaths(added);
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
