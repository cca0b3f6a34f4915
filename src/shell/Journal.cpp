#include "shell/Journal.h"

// Placeholder bodies: the batch writes nothing yet.

namespace korvan {

struct JournalBatch::State {
    JournalOptions options;
    std::string id;
};

std::filesystem::path DefaultJournalFolder()
{
    return {};
}

std::filesystem::path JournalFileState::Path() const
{
    return std::filesystem::path(folder) / name;
}

std::error_code ReadJournalFileState(const std::filesystem::path&, std::optional<JournalChange>,
                                     JournalFileState&)
{
    return {};
}

JournalBatch::JournalBatch() : state_(std::make_unique<State>())
{
    state_->options.enabled = false;
}
JournalBatch::JournalBatch(JournalOptions options) : state_(std::make_unique<State>())
{
    state_->options = std::move(options);
}
JournalBatch::~JournalBatch() = default;
bool JournalBatch::Enabled() const
{
    return false;
}
std::error_code JournalBatch::Begin(const JournalHeader&)
{
    return {};
}
void JournalBatch::Plan(std::vector<JournalPlannedFile>) {}
std::error_code JournalBatch::BeforeTouch(std::size_t)
{
    return {};
}
std::error_code JournalBatch::AfterTouch(std::size_t, const std::filesystem::path&)
{
    return {};
}
std::error_code JournalBatch::RecordCatalogChange(const JournalCatalogChange&)
{
    return {};
}
std::error_code JournalBatch::End(bool, std::size_t, std::size_t)
{
    return {};
}
const std::string& JournalBatch::Id() const
{
    return state_->id;
}
std::filesystem::path JournalBatch::File() const
{
    return {};
}
void JournalBatch::UseSystemForTests(const JournalSystem*) {}

std::error_code ReadJournalBatch(const std::filesystem::path&, JournalBatchRecord&)
{
    return std::make_error_code(std::errc::function_not_supported);
}

std::vector<std::filesystem::path> JournalBatchFiles(const std::filesystem::path&)
{
    return {};
}

} // namespace korvan
