#pragma once
// The worker-thread mode of the file search: the walk runs on a thread of its own, every found file
// is handed to the thread this object lives in (the user-interface thread) and the walk waits until
// the FileFound handlers have returned; at the end Completed comes on the same thread. Handlers may
// process window messages, call Stop, or call Fail to end the walk as an error does.

#include "shell/FileSearch.h"

#include <QObject>

#include <atomic>
#include <memory>
#include <stop_token>
#include <thread>

namespace korvan::ui {

class FileSearchThread final : public QObject {
    Q_OBJECT
public:
    explicit FileSearchThread(QObject* parent = nullptr);
    // Stops a running walk and waits for its thread; files still waiting to be handed over are dropped
    // and no signal is emitted any more.
    ~FileSearchThread() override;

    // Starts a walk and returns at once; false, doing nothing, while a walk is running.
    bool Start(const korvan::FileSearchOptions& options);
    // Asks the walk to end after the file in hand; Completed follows with stopped = true.
    void Stop();
    // From a FileFound handler: the file could not be handled, end the walk here.
    void Fail();
    // Stops a running walk and waits until it has ended; Completed is emitted before this returns.
    // Files handed over meanwhile are not delivered.
    void StopAndWait();

    bool IsRunning() const { return running_; }
    // How the last walk ended.
    korvan::FileSearchEnd LastEnd() const { return lastEnd_; }

signals:
    void FileFound(const korvan::FoundFile& file);
    // stopped is true for every end other than a full walk: a stop, Fail, or a handler that threw.
    void Completed(bool stopped);

private:
    bool Deliver(const korvan::FoundFile& file);
    void Finish(unsigned generation);
    void DrainUntilWorkerEnds();

    std::thread worker_;
    std::stop_source stopSource_;
    std::atomic<bool> workerDone_{true};
    std::atomic<korvan::FileSearchEnd> workerEnd_{korvan::FileSearchEnd::Completed};
    // The rest is touched on the object's own thread only (the worker reads dropped_ after join).
    bool running_ = false;
    bool failed_ = false;
    bool dropped_ = false;    // a hand-over was discarded: the walk ended as stopped
    bool discarding_ = false; // nothing more is delivered once a stop-and-wait began
    bool inDelivery_ = false;
    unsigned generation_ = 0; // a late completion of an earlier walk is ignored
    korvan::FileSearchEnd lastEnd_ = korvan::FileSearchEnd::Completed;
};

} // namespace korvan::ui
