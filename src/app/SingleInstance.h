#pragma once
// One running copy per user: a lock file in the runtime folder says a copy runs, and a local
// socket lets a second copy ask the first to bring its window to the front.

#include <QLockFile>
#include <QObject>
#include <memory>

class QLocalServer;

namespace korvan::ui {

class IPlatform;

class SingleInstanceGuard : public QObject {
    Q_OBJECT
public:
    // The key names the lock and the socket; the program derives it from its title.
    explicit SingleInstanceGuard(const QString& key = QStringLiteral("Korvan 2.0"), QObject* parent = nullptr);
    ~SingleInstanceGuard() override;

    // True for the first copy, which then listens for later ones. A later copy shows
    // "Aplikace už běží...", asks the running copy to come to the front and gets false.
    bool Claim(IPlatform& platform);

signals:
    // In the first copy: another copy was started.
    void ActivationRequested();

private:
    void ListenForLaterCopies();
    void AskRunningCopyToActivate() const;

    QString key_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};

// Brings a main window to the front, restoring it when minimised.
void BringToFront(class QWidget* window);

} // namespace korvan::ui
