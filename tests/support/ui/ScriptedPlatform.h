#pragma once
// The platform layer for window tests: answers come from queues the test fills beforehand, and every
// message and question is recorded. A question or dialog with no scripted answer gets the cancel
// answer (false / empty) and is listed in `unexpected`, which tests check.

#include "shell/ui/BusyIndicator.h"
#include "shell/ui/Platform.h"

#include <QStringList>
#include <deque>
#include <functional>

namespace korvan::test {

class ScriptedPlatform final : public korvan::ui::IPlatform {
public:
    std::deque<bool> answers;        // for Potvrzeni
    std::deque<QString> directories; // for ChooseDirectory ("" = cancel)
    std::deque<QString> openFiles;   // for OpenFileName
    std::deque<QString> saveFiles;   // for SaveFileName
    std::deque<int> dialogResults;   // for ExecDialog (QDialog::Accepted / Rejected)
    // For ExecDialog, taken before dialogResults: the window is shown (not modally) and the script
    // works it as a user would; the call returns how it closed. A window the script leaves open is
    // closed as by its title bar.
    std::deque<std::function<void(QDialog*)>> dialogScripts;

    QStringList messages;      // every ShowMessage text, in order
    QStringList warnings;      // every ShowWarning text, in order
    QStringList questions;     // every Potvrzeni question, in order
    QStringList dialogTitles;  // titles of the choosers that were opened
    QStringList dialogFilters; // their filters (empty for the folder chooser)
    QStringList opened;        // OpenWithAssociatedApp paths
    QStringList dialogsShown;  // objectName of every window shown through ExecDialog
    QStringList unexpected;    // calls that found their queue empty

    void ShowMessage(QWidget*, const QString& text) override { messages << text; }
    void ShowWarning(QWidget*, const QString& text) override { warnings << text; }
    bool Potvrzeni(QWidget*, const QString& question) override
    {
        questions << question;
        return Take(answers, "Potvrzeni");
    }
    QString ChooseDirectory(QWidget*, const QString& title, const QString&) override
    {
        dialogTitles << title;
        dialogFilters << QString();
        return Take(directories, "ChooseDirectory");
    }
    QString OpenFileName(QWidget*, const QString& title, const QString&, const QString& filter) override
    {
        dialogTitles << title;
        dialogFilters << filter;
        return Take(openFiles, "OpenFileName");
    }
    QString SaveFileName(QWidget*, const QString& title, const QString&, const QString& filter) override
    {
        dialogTitles << title;
        dialogFilters << filter;
        return Take(saveFiles, "SaveFileName");
    }
    void OpenWithAssociatedApp(const QString& path) override { opened << path; }
    int ExecDialog(QDialog* dialog) override
    {
        dialogsShown << dialog->objectName();
        if (!dialogScripts.empty()) {
            const std::function<void(QDialog*)> script = std::move(dialogScripts.front());
            dialogScripts.pop_front();
            dialog->setResult(QDialog::Rejected);
            dialog->show();
            script(dialog);
            if (dialog->isVisible())
                dialog->close();
            return dialog->result();
        }
        return Take(dialogResults, "ExecDialog");
    }

private:
    template <typename T> T Take(std::deque<T>& queue, const char* what)
    {
        if (queue.empty()) {
            unexpected << QString::fromLatin1(what);
            return T{};
        }
        T value = queue.front();
        queue.pop_front();
        return value;
    }
};

// Records the busy-state calls of a page tested without the main window.
class RecordingBusy final : public korvan::ui::IBusyIndicator {
public:
    bool busy = false;
    int beginCount = 0;
    int endCount = 0;
    QList<int> positions;
    QStringList activities;

    void BeginBusy(const QString& activity) override
    {
        busy = true;
        ++beginCount;
        positions << 0;
        activities << activity;
    }
    void SetProgress(int position) override
    {
        if (position >= 0 && position <= 102)
            positions << position;
    }
    void SetActivity(const QString& activity) override { activities << activity; }
    void EndBusy() override
    {
        busy = false;
        ++endCount;
    }
    void ProcessMessages() override {}
};

} // namespace korvan::test
