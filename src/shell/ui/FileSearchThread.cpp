#include "shell/ui/FileSearchThread.h"

#include <QCoreApplication>
#include <QEvent>

#include <chrono>

namespace korvan::ui {

FileSearchThread::FileSearchThread(QObject* parent) : QObject(parent) {}

FileSearchThread::~FileSearchThread()
{
    if (running_)
        DrainUntilWorkerEnds();
    else if (worker_.joinable())
        worker_.join();
}

bool FileSearchThread::Start(const korvan::FileSearchOptions& options)
{
    if (running_)
        return false;
    if (worker_.joinable())
        worker_.join();
    running_ = true;
    failed_ = false;
    dropped_ = false;
    discarding_ = false;
    stopSource_ = std::stop_source();
    workerDone_ = false;
    const unsigned generation = ++generation_;
    worker_ = std::thread([this, options, generation, token = stopSource_.get_token()] {
        const korvan::FileSearchEnd end = korvan::FindFiles(
            options, [this](const korvan::FoundFile& file) { return Deliver(file); }, token);
        workerEnd_ = end;
        QMetaObject::invokeMethod(
            this, [this, generation] { Finish(generation); }, Qt::QueuedConnection);
        // Last: once this is seen, the completion is already posted and nothing else will be.
        workerDone_ = true;
    });
    return true;
}

void FileSearchThread::Stop()
{
    if (running_)
        stopSource_.request_stop();
}

void FileSearchThread::Fail()
{
    if (!running_)
        return;
    failed_ = true;
    stopSource_.request_stop();
}

void FileSearchThread::StopAndWait()
{
    if (!running_)
        return;
    if (inDelivery_) {
        // The worker waits for the handler we are inside: it cannot end before we return.
        discarding_ = true;
        stopSource_.request_stop();
        return;
    }
    DrainUntilWorkerEnds();
    Finish(generation_);
}

// Runs on the worker thread.
bool FileSearchThread::Deliver(const korvan::FoundFile& file)
{
    bool delivered = false;
    bool ok = false;
    QMetaObject::invokeMethod(
        this,
        [&] {
            if (discarding_)
                return;
            delivered = true;
            inDelivery_ = true;
            try {
                emit FileFound(file);
            } catch (...) {
                failed_ = true;
            }
            inDelivery_ = false;
            ok = !failed_;
        },
        Qt::BlockingQueuedConnection);
    if (!delivered)
        dropped_ = true;
    return delivered && ok;
}

void FileSearchThread::Finish(unsigned generation)
{
    if (!running_ || generation != generation_)
        return;
    if (worker_.joinable())
        worker_.join();
    running_ = false;
    discarding_ = false;
    if (failed_)
        lastEnd_ = korvan::FileSearchEnd::Failed;
    else if (dropped_)
        lastEnd_ = korvan::FileSearchEnd::Stopped;
    else
        lastEnd_ = workerEnd_;
    emit Completed(lastEnd_ != korvan::FileSearchEnd::Completed);
}

// A hand-over that is removed from the event queue unblocks the worker without being delivered
// (the queued call releases its waiter when it is destroyed), so this never waits on ourselves.
void FileSearchThread::DrainUntilWorkerEnds()
{
    discarding_ = true;
    stopSource_.request_stop();
    while (!workerDone_) {
        QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    if (worker_.joinable())
        worker_.join();
}

} // namespace korvan::ui
