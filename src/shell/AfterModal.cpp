// Putting off what must not show over an open modal window until that window has closed.
#include "shell/AfterModal.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

bool AfterModalWindow(QObject* owner, const std::function<void()>& again) {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) return false;
    constexpr auto kOnce =
        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection);
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        QObject::connect(dialog, &QDialog::finished, owner, again, kOnce);
    QObject::connect(modal, &QObject::destroyed, owner, again, kOnce);
    return true;
}
