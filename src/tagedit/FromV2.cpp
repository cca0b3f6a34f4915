#include "tagedit/FromV2.h"

#include "formats/AudioInfo.h"

namespace korvan {

std::vector<int> AllFromV2Fields()
{
    return {tfTitle, tfArtist, tfAlbum, tfYear, kShadowTrack, tfComment, kShadowGenre};
}

bool ParseFromV2Fields(std::string_view list, std::vector<int>& fields, std::string& unknown)
{
    (void)list;
    fields = AllFromV2Fields();
    unknown.clear();
    return true;
}

void ApplyId3v2Fields(TID3v1Tag& tag, const Id3v2Fields& v2, const std::vector<int>& fields,
                      std::vector<FitNote>* notes)
{
    (void)tag;
    (void)v2;
    (void)fields;
    (void)notes;
}

bool FromV2Entry::Writes() const
{
    return false;
}

FromV2Plan PlanFromV2(const std::vector<BatchFile>& files, const std::vector<int>& fields,
                      TAudioInfo& workingInfo, const BatchRunOptions& run)
{
    (void)files;
    (void)workingInfo;
    (void)run;
    return {fields, {}};
}

std::vector<PreviewRow> FromV2PreviewRows(const FromV2Plan& plan)
{
    (void)plan;
    return {};
}

BatchReport CarryOutFromV2(FromV2Plan& plan, TAudioInfo& workingInfo, const BatchRunOptions& run)
{
    (void)plan;
    (void)workingInfo;
    (void)run;
    return {};
}

} // namespace korvan
