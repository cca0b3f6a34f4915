/*
 * Converts the text fields of each checked file's ID3v1 tag from a chosen code page to
 * Windows-1250, in two steps: plan first, write second. PlanCharset reads every checked file
 * through the shared workingInfo, detects its code page and picks the source: the forced option,
 * or the detection's best guess when it wants a conversion. ChooseCharset then builds the
 * converted bytes and the fit notes, and the preview calls it again when the user picks another
 * candidate. CharsetPreviewRows shows the plan. CarryOutCharset writes only the entries whose
 * Changes() holds, and it loads each file again just before writing to it.
 */
#include "tagedit/CharsetPlan.h"

#include "formats/AudioInfo.h"
#include "formats/ID3Tags.h"
#include "shell/Cp1250.h"
#include "shell/Utf8.h"
#include "tagedit/WriteAccess.h"

namespace korvan {

namespace {

// Indexed by charset field index (0 to cfCount-1), so its order must match the index order used
// with kCharsetFieldNames in ChooseCharset, the preview and CarryOutCharset.
constexpr int kTagFields[cfCount] = {tfTitle, tfArtist, tfAlbum, tfComment};

std::size_t FieldWidth(int field, bool hasTrack)
{
    // Only the comment's width depends on the track: 28 with a track, 30 without. The other fields
    // take the tag's own width.
    return field == cfComment ? CommentWidth(hasTrack)
                              : static_cast<std::size_t>(TagFieldWidth(kTagFields[field]));
}

std::string Label(int field)
{
    return std::string(kCharsetFieldNames[field]) + ": ";
}

// What the name row says about the file: the code page found and what the run does with it.
std::string VerdictText(const CharsetEntry& entry)
{
    if (!entry.hasTag)
        return "soubor nemá ID3 tag";
    const CharsetDetection& d = entry.detection;
    // A chosen code page other than Windows-1250 means a conversion. The percentage appears only
    // when the detection itself named that code page, so a forced code page that differs from
    // d.best is shown without one.
    if (entry.chosen && *entry.chosen != Charset::Cp1250) {
        std::string text = "převod z " + std::string(CharsetName(*entry.chosen));
        if (d.verdict != CharsetVerdict::Plain && d.best == *entry.chosen)
            text += " (" + std::to_string(d.confidence) + " %)";
        return text;
    }
    switch (d.verdict) {
    case CharsetVerdict::Plain:
        return "beze změny (jen ASCII)";
    case CharsetVerdict::Detected:
        return "beze změny (windows-1250)";
    case CharsetVerdict::CannotTell:
        break;
    }
    // Reached when nothing is chosen, or Windows-1250 is chosen explicitly. An explicit choice
    // makes Unclear() false, so the row reads as "probably windows-1250".
    return entry.Unclear() ? "kódování nelze určit" : "beze změny (nejspíš windows-1250)";
}

} // namespace

bool CharsetEntry::Unclear() const
{
    // Any chosen code page clears the flag, including Windows-1250 picked in the preview.
    return hasTag && !chosen && detection.verdict == CharsetVerdict::CannotTell && detection.Suspicious();
}

bool CharsetEntry::Changes() const
{
    // Compares the converted bytes with the bytes as read, so a conversion that yields identical
    // bytes is not written.
    return hasTag && chosen && *chosen != Charset::Cp1250 && converted.field != old.field;
}

void ChooseCharset(CharsetEntry& entry, std::optional<Charset> charset)
{
    entry.chosen = charset;
    entry.notes.clear();
    // Starting from the bytes as read means a nullopt or Windows-1250 choice leaves converted
    // equal to old, and Changes() is then false. Clearing notes keeps repeated choices from piling
    // up notes.
    entry.converted = entry.old;
    // Windows-1250 is how the tag is read already: choosing it leaves the bytes as they are.
    if (!charset || *charset == Charset::Cp1250)
        return;
    for (int field = 0; field < cfCount; ++field) {
        const std::string text = DecodeCharset(entry.old.field[static_cast<size_t>(field)], *charset);
        const std::size_t width = FieldWidth(field, entry.hasTrack);
        // The notes are worked out from the full decoded text at the same width that is used for
        // the cut below.
        for (FitNote& note : FitIntoField(kCharsetFieldNames[field], text, width))
            entry.notes.push_back(std::move(note));
        std::string stored = Utf8ToCp1250(text);
        // The cut is made on Windows-1250 bytes, where one byte is one character. For example, 33
        // characters in a 30-wide title keep the first 30.
        if (stored.size() > width)
            stored.resize(width);
        entry.converted.field[static_cast<size_t>(field)] = std::move(stored);
    }
}

CharsetPlan PlanCharset(const std::vector<BatchFile>& files, const CharsetOptions& options,
                        TAudioInfo& workingInfo, const BatchRunOptions& run)
{
    CharsetPlan plan;
    plan.options = options;
    const int n = static_cast<int>(files.size());
    // k counts from 1 to match ListProgressPosition(k, n). The progress steps for unchecked files
    // too.
    for (int k = 1; k <= n; ++k) {
        const BatchFile& file = files[static_cast<size_t>(k - 1)];
        if (file.checked) {
            CharsetEntry entry;
            entry.path = file.path;
            TID3v1Tag& tag = workingInfo.Tag;
            // Without the reset, a failed load could leave the previous file's tag in workingInfo.
            ResetWorkingTag(tag);
            // A load error or a missing tag leaves hasTag false and old empty. The detection still
            // runs, on the empty text.
            if (!workingInfo.LoadFromFile(file.path) && tag.HasTag) {
                entry.hasTag = true;
                entry.hasTrack = !tag.NoTrack;
                entry.old = TagTextBytesOf(tag);
            }
            entry.detection = DetectCharset(entry.old);
            std::optional<Charset> chosen;
            // The forced code page wins over the detection. A file without a tag never gets a
            // chosen code page.
            if (entry.hasTag && options.from)
                chosen = options.from;
            else if (entry.hasTag && entry.detection.WantsConversion())
                chosen = entry.detection.best;
            ChooseCharset(entry, chosen);
            plan.entries.push_back(std::move(entry));
        }
        run.progress.Step(ListProgressPosition(k, n));
    }
    return plan;
}

std::vector<PreviewRow> CharsetPreviewRows(const CharsetPlan& plan)
{
    std::vector<PreviewRow> rows;
    for (const CharsetEntry& entry : plan.entries) {
        PreviewRow name = MakeTextRow(ToValidUtf8(entry.path.filename().string()), "=>", VerdictText(entry));
        // A file the detection cannot tell is left alone until the user picks a code page.
        if (entry.Unclear())
            name.reason = "kódování nelze určit, vyberte je ze seznamu";
        rows.push_back(std::move(name));
        // Files without a tag and plain-ASCII ones get only the name row. Both sides of a field
        // row are shown by reading their bytes as Windows-1250.
        if (entry.hasTag && entry.detection.verdict != CharsetVerdict::Plain) {
            for (int field = 0; field < cfCount; ++field) {
                const std::string& before = entry.old.field[static_cast<size_t>(field)];
                PreviewRow row = MakeTextRow(
                    Label(field) + Cp1250ToUtf8(before), "=>",
                    Label(field) + Cp1250ToUtf8(entry.converted.field[static_cast<size_t>(field)]));
                // Notes are matched to their row by the field name string that ChooseCharset
                // passed to FitIntoField.
                for (const FitNote& note : entry.notes)
                    if (note.field == kCharsetFieldNames[field])
                        row.notes.push_back(FitNoteCzech(note));
                rows.push_back(std::move(row));
            }
        }
        rows.push_back(PreviewRow{});
    }
    return rows;
}

BatchReport CarryOutCharset(CharsetPlan& plan, TAudioInfo& workingInfo, const BatchRunOptions& run)
{
    // Only the files the run changes are listed, planned and journaled.
    std::vector<BatchFile> files;
    // Pointers into plan.entries, kept in step with files, so the index passed to the work lambda
    // picks the matching entry. They stay valid because plan.entries is not resized during the
    // run.
    std::vector<CharsetEntry*> entries;
    for (CharsetEntry& entry : plan.entries)
        if (entry.Changes()) {
            files.push_back({entry.path, true});
            entries.push_back(&entry);
        }
    return RunBatchWork(
        files, run, "charset",
        [&](std::size_t index, const std::filesystem::path& path, std::optional<JournalFileState>* after) {
            CharsetEntry& entry = *entries[index];
            TID3v1Tag& tag = workingInfo.Tag;
            ResetWorkingTag(tag);
            if (const std::error_code ec = workingInfo.LoadFromFile(path))
                return ec;
            // The run succeeds for this file but writes nothing, and done stays false.
            if (!tag.HasTag) // gone since the plan: nothing to convert
                return std::error_code{};
            for (int field = 0; field < cfCount; ++field)
                tag.SetText(kTagFields[field], entry.converted.field[static_cast<size_t>(field)]);
            const std::error_code ec = tag.SaveToFile(path, after);
            entry.done = !ec;
            return ec;
        });
}

} // namespace korvan
