#include "app/SingleInstance.h"

#include "shell/ui/Platform.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTimer>
#include <QWidget>
#include <QtEndian>

#include <algorithm>
#include <memory>

namespace korvan::ui {

namespace {
// A name safe for a file and a socket, private to the user.
QString SafeName(const QString& key)
{
    const QByteArray hash =
        QCryptographicHash::hash(key.toUtf8() + QDir::homePath().toUtf8(), QCryptographicHash::Sha1);
    return QStringLiteral("korvan2-") + QString::fromLatin1(hash.toHex().left(16));
}

// The user's own runtime folder (Qt makes sure only the user may enter it).
QString RuntimeFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? QDir::tempPath() : folder;
}

QString LockPath(const QString& key)
{
    return RuntimeFolder() + QLatin1Char('/') + SafeName(key) + QStringLiteral(".lock");
}

constexpr int kConnectTimeoutMs = 1000;
// How long either side waits for the other's bytes: the first copy answers at once and opens the
// catalog only afterwards, so this is never the time a load takes.
constexpr int kExchangeTimeoutMs = 3000;

const QByteArray kMagic = QByteArrayLiteral("KVN2");
constexpr char kVersion = 1;
constexpr qsizetype kHeaderSize = 4 + 1 + 4;
// Far beyond any path; a larger length is not a path at all.
constexpr quint32 kMaxPathBytes = 32 * 1024;

constexpr char kCameForward = 'A';
constexpr char kOpening = 'O';
constexpr char kRefused = 'R';
} // namespace

QByteArray EncodeHandOverMessage(const QString& catalogPath)
{
    const QByteArray path = catalogPath.toUtf8();
    QByteArray message = kMagic;
    message.append(kVersion);
    char length[4];
    qToBigEndian<quint32>(static_cast<quint32>(path.size()), length);
    message.append(length, sizeof length);
    return message + path;
}

HandOverParse ParseHandOverMessage(const QByteArray& bytes, QString& catalogPath)
{
    catalogPath.clear();
    // What has arrived must agree with the header so far: garbage is dropped at its first bytes.
    const qsizetype known = std::min(bytes.size(), kMagic.size());
    if (bytes.left(known) != kMagic.left(known))
        return HandOverParse::Malformed;
    if (bytes.size() > 4 && bytes.at(4) != kVersion)
        return HandOverParse::Malformed;
    if (bytes.size() < kHeaderSize)
        return HandOverParse::Incomplete;
    const quint32 length = qFromBigEndian<quint32>(bytes.constData() + 5);
    if (length > kMaxPathBytes)
        return HandOverParse::Malformed;
    if (bytes.size() < kHeaderSize + qsizetype(length))
        return HandOverParse::Incomplete;
    if (bytes.size() > kHeaderSize + qsizetype(length))
        return HandOverParse::Malformed; // one message per connection
    const QByteArray path = bytes.mid(kHeaderSize);
    if (path.contains('\0'))
        return HandOverParse::Malformed;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8(path);
    if (utf8.hasError())
        return HandOverParse::Malformed;
    if (!decoded.isEmpty() && !QDir::isAbsolutePath(decoded))
        return HandOverParse::Malformed;
    catalogPath = decoded;
    return HandOverParse::Complete;
}

QString CatalogArgument(const QStringList& arguments)
{
    if (arguments.size() < 2 || arguments.at(1).isEmpty())
        return QString();
    return QFileInfo(arguments.at(1)).absoluteFilePath();
}

SingleInstanceGuard::SingleInstanceGuard(const QString& key, QObject* parent) : QObject(parent), key_(key) {}

SingleInstanceGuard::~SingleInstanceGuard() = default;

QString SingleInstanceGuard::ServerName() const
{
    return RuntimeFolder() + QLatin1Char('/') + SafeName(key_) + QStringLiteral(".socket");
}

bool SingleInstanceGuard::Claim(IPlatform& platform, const QString& catalogPath)
{
    lock_ = std::make_unique<QLockFile>(LockPath(key_));
    // A lock left by a copy that crashed is taken over (QLockFile checks the process id). A lock
    // that cannot be made at all (runtime folder not writable) must not keep the program from
    // starting: it runs unguarded.
    if (lock_->tryLock(0) || lock_->error() != QLockFile::LockFailedError) {
        ListenForLaterCopies();
        return true;
    }
    lock_.reset();
    if (catalogPath.isEmpty()) {
        platform.ShowWarning(nullptr, QString::fromUtf8("Aplikace už běží..."));
        HandOver(QString());
    } else if (HandOver(catalogPath) != kOpening) {
        platform.ShowWarning(nullptr, QString::fromUtf8("Aplikace už běží..."));
    }
    return false;
}

void SingleInstanceGuard::ListenForLaterCopies()
{
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = ServerName();
    // We hold the lock, so a socket of that name is a leftover of a crashed copy.
    QLocalServer::removeServer(name);
    server_->listen(name);
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection())
            ReadLaterCopy(socket);
    });
}

void SingleInstanceGuard::ReadLaterCopy(QLocalSocket* socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // A copy that stops sending in the middle is cut off; the others are served meanwhile.
    auto* timer = new QTimer(socket);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    timer->start(kExchangeTimeoutMs);
    auto received = std::make_shared<QByteArray>();
    auto read = [this, socket, received, timer] {
        if (!timer->isActive())
            return; // already answered or cut off
        received->append(socket->readAll());
        QString path;
        switch (ParseHandOverMessage(*received, path)) {
        case HandOverParse::Incomplete:
            return;
        case HandOverParse::Malformed:
            timer->stop();
            socket->abort();
            socket->deleteLater();
            return;
        case HandOverParse::Complete:
            timer->stop();
            Answer(socket, path);
            return;
        }
    };
    connect(socket, &QLocalSocket::readyRead, this, read);
    if (socket->bytesAvailable() > 0)
        read();
}

void SingleInstanceGuard::Answer(QLocalSocket* socket, const QString& catalogPath)
{
    emit ActivationRequested();
    char answer = kCameForward;
    if (!catalogPath.isEmpty())
        answer = handOver_ && handOver_(catalogPath) ? kOpening : kRefused;
    socket->write(&answer, 1);
    socket->disconnectFromServer(); // after the answer is written
}

char SingleInstanceGuard::HandOver(const QString& catalogPath) const
{
    QLocalSocket socket;
    socket.connectToServer(ServerName());
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return 0;
    socket.write(EncodeHandOverMessage(catalogPath));
    socket.flush();
    // An event loop rather than a blocking wait: the first copy may live in this very process
    // (tests), and it must go on serving while we wait for its answer.
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(&socket, &QLocalSocket::readyRead, &loop, &QEventLoop::quit);
    connect(&socket, &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
    timeout.start(kExchangeTimeoutMs);
    if (socket.bytesAvailable() == 0 && socket.state() == QLocalSocket::ConnectedState)
        loop.exec();
    char answer = 0;
    if (socket.read(&answer, 1) != 1)
        return 0;
    return answer;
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
