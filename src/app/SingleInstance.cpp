#include "app/SingleInstance.h"

#include "shell/ui/Platform.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QWidget>

namespace korvan::ui {

namespace {
// A name safe for a file and a socket, private to the user.
QString SafeName(const QString& key)
{
    const QByteArray hash =
        QCryptographicHash::hash(key.toUtf8() + QDir::homePath().toUtf8(), QCryptographicHash::Sha1);
    return QStringLiteral("korvan2-") + QString::fromLatin1(hash.toHex().left(16));
}

QString LockPath(const QString& key)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QLatin1Char('/') + SafeName(key) + QStringLiteral(".lock");
}

constexpr int kConnectTimeoutMs = 1000;
} // namespace

SingleInstanceGuard::SingleInstanceGuard(const QString& key, QObject* parent) : QObject(parent), key_(key) {}

SingleInstanceGuard::~SingleInstanceGuard() = default;

bool SingleInstanceGuard::Claim(IPlatform& platform)
{
    lock_ = std::make_unique<QLockFile>(LockPath(key_));
    // A lock left by a copy that crashed is taken over (QLockFile checks the process id).
    if (lock_->tryLock(0)) {
        ListenForLaterCopies();
        return true;
    }
    lock_.reset();
    platform.ShowWarning(nullptr, QString::fromUtf8("Aplikace už běží..."));
    AskRunningCopyToActivate();
    return false;
}

void SingleInstanceGuard::ListenForLaterCopies()
{
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = SafeName(key_);
    // We hold the lock, so a socket of that name is a leftover of a crashed copy.
    QLocalServer::removeServer(name);
    server_->listen(name);
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            socket->disconnectFromServer();
            emit ActivationRequested();
        }
    });
}

void SingleInstanceGuard::AskRunningCopyToActivate() const
{
    QLocalSocket socket;
    socket.connectToServer(SafeName(key_));
    if (socket.waitForConnected(kConnectTimeoutMs))
        socket.disconnectFromServer();
}

void BringToFront(QWidget* window)
{
    if (window == nullptr)
        return;
    if (window->isMinimized())
        window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace korvan::ui
