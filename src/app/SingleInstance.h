#pragma once
// One running copy per user: a lock file in the runtime folder says a copy runs, and a local
// socket (user-only permissions) lets a later copy ask the first to come to the front and to open
// the catalog the later copy was started with.
//
// What a later copy sends, one message per connection: "KVN2", a version byte (1), the length of
// the rest as a 32-bit big-endian number, then the catalog's absolute path in UTF-8 (no path:
// only come to the front). The first copy answers with one byte: 'A' (came to
// the front), 'O' (opens the catalog) or 'R' (busy: cannot open it now). Anything else, or a
// message not complete within a moment, is dropped unanswered.

#include <QLockFile>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;

namespace korvan::ui {

class IPlatform;

enum class HandOverParse { Incomplete, Malformed, Complete };

QByteArray EncodeHandOverMessage(const QString& catalogPath);
// catalogPath is set (empty for "come to the front") when the bytes hold one whole message. A
// message whose path is not absolute, not UTF-8, holds a NUL or exceeds the size limit is malformed,
// and so is anything after the message.
HandOverParse ParseHandOverMessage(const QByteArray& bytes, QString& catalogPath);

// The program's first argument made absolute against the working directory it was started in;
// empty when there is none. Start-up may change the directory before it loads the catalog.
QString CatalogArgument(const QStringList& arguments);

class SingleInstanceGuard : public QObject {
    Q_OBJECT
public:
    // The key names the lock and the socket; the program derives it from its title.
    explicit SingleInstanceGuard(const QString& key = QStringLiteral("Korvan 2.0"),
                                 QObject* parent = nullptr);
    ~SingleInstanceGuard() override;

    // True for the first copy, which then listens for later ones. A later copy hands catalogPath
    // (absolute, or empty) to the running copy, which comes to the front, and gets false. It shows
    // "Aplikace už běží..." unless the running copy took the catalog.
    bool Claim(IPlatform& platform, const QString& catalogPath = QString());

    // In the first copy: asked whether a handed-over catalog will be opened (it should be opened
    // after returning, so that the answer gets out first). Unset: every catalog is refused.
    using HandOverHandler = std::function<bool(const QString& catalogPath)>;
    void SetHandOverHandler(HandOverHandler handler) { handOver_ = std::move(handler); }

    // The local socket's full path in the runtime folder, so a test can speak to the first copy.
    QString ServerName() const;

signals:
    // In the first copy: another copy was started.
    void ActivationRequested();

private:
    void ListenForLaterCopies();
    void ReadLaterCopy(QLocalSocket* socket);
    void Answer(QLocalSocket* socket, const QString& catalogPath);
    // The running copy's answer byte; 0 when it gave none in time.
    char HandOver(const QString& catalogPath) const;

    QString key_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
    HandOverHandler handOver_;
};

// Brings a main window to the front, restoring it when minimised.
void BringToFront(class QWidget* window);

} // namespace korvan::ui
