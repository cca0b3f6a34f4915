/*
 * Translates FieldOrder digit strings into pattern text and from command-line names, and keeps the
 * order as the user ticks and unticks fields. Each field is found by looking through kOrderFields,
 * either by digit or by name.
 */
#include "tagedit/FieldOrder.h"

#include "shell/TextHelpers.h"

#include <algorithm>

namespace korvan {

namespace {

// Returns nullptr for a digit not in kOrderFields.
const OrderField* FieldOfDigit(char digit)
{
    for (const OrderField& field : kOrderFields)
        if (field.digit == digit)
            return &field;
    return nullptr;
}

} // namespace

std::string UpdateFieldOrder(std::string_view order, char digit, bool ticked)
{
    std::string result(order);
    // Ticking appends without checking for a digit already present, and unticking removes every
    // copy.
    if (ticked)
        result += digit;
    else
        std::erase(result, digit);
    return result;
}

std::optional<std::string> FieldOrderFromNames(std::string_view list)
{
    std::string order;
    for (const std::string& name : SplitCommaList(list)) {
        const auto field = std::find_if(std::begin(kOrderFields), std::end(kOrderFields),
                                        [&name](const OrderField& f) { return f.name == name; });
        // One unknown or repeated name rejects the whole list, not just that name.
        if (field == std::end(kOrderFields) || order.find(field->digit) != std::string::npos)
            return std::nullopt;
        order += field->digit;
    }
    return order;
}

std::string BuildPatternText(std::string_view order, std::string_view separator)
{
    std::string text;
    for (size_t i = 0; i < order.size(); ++i) {
        // A digit with no field adds no placeholder, but its separator still appears. For example,
        // order "15" with separator " " gives "<track> .mp3".
        if (const OrderField* field = FieldOfDigit(order[i]))
            text += field->placeholder;
        if (i + 1 < order.size())
            text += separator;
    }
    return text + ".mp3";
}

std::string FieldOrderNamesError(std::string_view command, std::string_view list)
{
    std::string text(command);
    text += ": --fields takes a comma list of track, title, album, artist, each at most once: ";
    text += list;
    return text;
}

} // namespace korvan
