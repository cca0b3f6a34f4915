#pragma once
// ReadTag (support/TagSupport.h) for the paths window tests hold.

#include "support/TagSupport.h"

#include <QString>

namespace korvan::test {

inline TID3v1Tag ReadTag(const QString& path)
{
    return ReadTag(std::filesystem::path(path.toStdString()));
}

} // namespace korvan::test
