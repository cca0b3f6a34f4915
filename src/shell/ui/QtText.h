#pragma once
// The bridge between core text and QString: tag and catalog text is Windows-1250 bytes, the
// program's own messages and file names are UTF-8.

#include "shell/Cp1250.h"

#include <QString>
#include <filesystem>
#include <string>
#include <string_view>

namespace korvan::ui {

inline QString FromCp1250(std::string_view cp1250)
{
    return QString::fromStdString(Cp1250ToUtf8(cp1250));
}

inline std::string ToCp1250(const QString& text)
{
    return Utf8ToCp1250(text.toStdString());
}

inline QString FromUtf8(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// File names travel as the bytes the file system holds.
inline std::filesystem::path ToPath(const QString& path)
{
    return std::filesystem::path(path.toStdString());
}

inline QString FromPath(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

} // namespace korvan::ui
