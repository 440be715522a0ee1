// scriptedprompts.h — Prompts answered from a script and recorded, for tests driving the windows.
#pragma once

#include <deque>
#include <variant>
#include <vector>

#include "ui/prompts.h"

namespace quirn {

class ScriptedPrompts : public Prompts {
public:
    struct Cancel {}; // cancels a file, colour or text dialog
    struct Text {
        QString text; // what the user typed
    };
    using Reply = std::variant<Answer, FileDialogResult, QStringList, ColorValue, Cancel, Text>;

    enum class Kind { Message, OpenFile, OpenFiles, SaveFile, Color, Text };
    struct Record {
        Kind kind;
        QString text;  // message text, the text dialog's label, or the file dialog's title
        QString title; // message title as shown (program title when none was given)
        Icon icon = Icon::None;
        Buttons buttons = Buttons::Ok;
        FileDialogRequest request;
    };

    // Queues the next replies, answered in order.
    void answer(Reply reply) { replies_.push_back(std::move(reply)); }
    void answerFile(const QString& path, int filterIndex = 1) { answer(FileDialogResult{path, filterIndex}); }
    void answerText(const QString& text) { answer(Text{text}); }

    const std::vector<Record>& records() const { return records_; }
    QStringList messages() const; // texts of the message boxes shown, in order
    void clearRecords() { records_.clear(); }
    // Prompts that found no matching scripted reply; each also answered No / Cancel.
    const QStringList& unexpected() const { return unexpected_; }
    bool exhausted() const { return replies_.empty(); }

    Answer message(QWidget* parent, const QString& text, Icon icon, Buttons buttons, const QString& title = {}) override;
    std::optional<FileDialogResult> openFile(QWidget* parent, const FileDialogRequest& request) override;
    std::optional<QStringList> openFiles(QWidget* parent, const FileDialogRequest& request) override;
    std::optional<FileDialogResult> saveFile(QWidget* parent, const FileDialogRequest& request) override;
    std::optional<ColorValue> chooseColor(QWidget* parent, ColorValue initial) override;
    std::optional<QString> askText(QWidget* parent, const QString& label, const QString& initial,
                                   const QString& title = {}) override;

private:
    template <typename T> std::optional<T> take(const QString& what);

    std::deque<Reply> replies_;
    std::vector<Record> records_;
    QStringList unexpected_;
};

} // namespace quirn
