#pragma once
// The ID3v2 fallback read (FillTagFromId3v2) lives with the ID3v2 reader, below the listings and
// the catalog that use it too; the tag pages include it from here or from there alike.

#include "formats/Id3v2.h"
