// scriptedprompts.cpp — replies popped in order; anything unscripted is noted and declined.
#include "ui/scriptedprompts.h"

namespace quirn {

// The front reply is popped even when it is of the wrong kind, so a mismatch uses it up and shifts
// every later reply by one. An empty queue and a wrong kind are both noted in unexpected_; a
// Cancel reply gives nullopt without a note.
template <typename T> std::optional<T> ScriptedPrompts::take(const QString& what)
{
    if (replies_.empty()) {
        unexpected_ << QStringLiteral("no reply left for: ") + what;
        return std::nullopt;
    }
    Reply reply = std::move(replies_.front());
    replies_.pop_front();
    if (std::holds_alternative<Cancel>(reply))
        return std::nullopt;
    if (T* value = std::get_if<T>(&reply))
        return *value;
    unexpected_ << QStringLiteral("reply of the wrong kind for: ") + what;
    return std::nullopt;
}

QStringList ScriptedPrompts::messages() const
{
    QStringList texts;
    for (const Record& r : records_)
        if (r.kind == Kind::Message)
            texts << r.text;
    return texts;
}

Answer ScriptedPrompts::message(QWidget*, const QString& text, Icon icon, Buttons buttons, const QString& title)
{
    // The record is pushed before any reply is taken, so a prompt is recorded even when the script
    // has run out.
    records_.push_back({Kind::Message, text, title.isEmpty() ? kProgramTitle : title, icon, buttons, {}});
    // A script must not queue a reply for an Ok-only box, or the reply goes to the next prompt.
    if (buttons == Buttons::Ok)
        return Answer::Ok; // a plain notice needs no scripted reply
    // A Cancel reply, a missing reply or a wrong kind all fall back the same way: Cancel for an
    // Ok/Cancel box and No otherwise. A Cancel reply to a Yes/No question therefore reads as No.
    return take<Answer>(text).value_or(buttons == Buttons::OkCancel ? Answer::Cancel : Answer::No);
}

std::optional<FileDialogResult> ScriptedPrompts::openFile(QWidget*, const FileDialogRequest& request)
{
    records_.push_back({Kind::OpenFile, request.title, {}, Icon::None, Buttons::Ok, request});
    return take<FileDialogResult>(request.title);
}

std::optional<QStringList> ScriptedPrompts::openFiles(QWidget*, const FileDialogRequest& request)
{
    records_.push_back({Kind::OpenFiles, request.title, {}, Icon::None, Buttons::Ok, request});
    return take<QStringList>(request.title);
}

std::optional<FileDialogResult> ScriptedPrompts::saveFile(QWidget*, const FileDialogRequest& request)
{
    records_.push_back({Kind::SaveFile, request.title, {}, Icon::None, Buttons::Ok, request});
    return take<FileDialogResult>(request.title);
}

std::optional<ColorValue> ScriptedPrompts::chooseColor(QWidget*, ColorValue)
{
    // The starting colour is ignored. The record and any unexpected note use the word "colour" as
    // their text.
    records_.push_back({Kind::Color, QStringLiteral("colour"), {}, Icon::None, Buttons::Ok, {}});
    return take<ColorValue>(QStringLiteral("colour"));
}

std::optional<QString> ScriptedPrompts::askText(QWidget*, const QString& label, const QString&, const QString& title)
{
    records_.push_back({Kind::Text, label, title.isEmpty() ? kProgramTitle : title, Icon::None, Buttons::OkCancel, {}});
    // The reply must be a Text; a bare QStringList or any other kind counts as the wrong kind.
    if (const std::optional<Text> reply = take<Text>(label))
        return reply->text;
    return std::nullopt;
}

} // namespace quirn
