#include "app/update/zel_update.h"

#include <openssl/evp.h>

#include <charconv>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <system_error>
#include <thread>
#include <utility>

#include "app/settings/deployment.h"
#include "foundation/ansi.h"
#include "foundation/zel_json.h"
#include "foundation/zel_json_object.h"
#include "foundation/zel_logfile.h"
#include "foundation/zel_utils.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "rpc/api/rpc_infolib_intf.h"
#include "rpc/zel_httpclient.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kReleaseListPath = "/files/volandrix/fenwix/versions.json";
constexpr const char* kSetupPathFormat = "/files/volandrix/fenwix/FenwixSetup_%s.exe";
constexpr std::size_t kSignatureSize = 64;
constexpr std::size_t kPublicKeySize = 32;

// Text that is no integer reads as 0, as does a part too large for one.
std::int64_t PartValue(const std::string& part) {
    std::int64_t value = 0;
    const char* end = part.data() + part.size();
    const auto [stop, error] = std::from_chars(part.data(), end, value);
    return error == std::errc() && stop == end ? value : 0;
}

// A path as the started program must get it: on Windows a path's narrow text is the system's code page, which
// cannot name every folder, so paths leave as UTF-8, which the platform hands on whole.
std::string Utf8Of(const fs::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

// A path for a message: the log and the dialogs hold Windows-1252.
std::string Shown(const fs::path& path) {
    return Utf8ToAnsi(Utf8Of(path));
}

// Lets a setup program that has started run to its end unobserved. Breaking an installer off half way can leave the
// program folder unusable, with nothing left to repair it, while an update that completes unobserved costs only
// the restart, which the next start of the program makes up for. Its output is still drained, so that it neither
// blocks on a full pipe nor dies writing to a closed one.
void LetRunToItsEnd(std::unique_ptr<platform::ChildProcess> child) {
    std::thread([child = std::move(child)] {
        std::string ignored;
        while (!child->WaitFor(std::chrono::milliseconds(100))) {
            child->ReadAvailable(ignored);
            ignored.clear();
        }
    }).detach();
}

bool VerifyEd25519(const std::string& publicKey, const std::string& signature, const std::string& message) {
    EVP_PKEY* key = EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(publicKey.data()), publicKey.size());
    if (key == nullptr) return false;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    bool valid = false;
    if (context != nullptr && EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, key) == 1) {
        valid = EVP_DigestVerify(context, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                                 reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
    }
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(key);
    return valid;
}

} // namespace

TZelUpdateOptions MakeUpdateOptions(const TDeployment& deployment, const fs::path& programDir,
                                    const fs::path& tempDir) {
    TZelUpdateOptions options;
    options.MakerHost = deployment.MakerHost;
    options.CaFile = deployment.CaFile;
    options.UpdatePublicKey = deployment.UpdatePublicKey;
    options.ProgramVersion = GetFileVersionStr(GetProgramFile(), true);
    options.ProgramDir = programDir;
    options.TempDir = tempDir;
    return options;
}

int CompareVersions(std::string_view a, std::string_view b) {
    TStringList partsA;
    TStringList partsB;
    SplitString(a, ".", partsA, true, false);
    SplitString(b, ".", partsB, true, false);
    for (std::size_t i = 0; i < partsA.size() && i < partsB.size(); ++i) {
        const std::int64_t left = PartValue(partsA[i]);
        const std::int64_t right = PartValue(partsB[i]);
        if (left != right) return left < right ? -1 : 1;
    }
    if (partsA.size() == partsB.size()) return 0;
    return partsA.size() < partsB.size() ? -1 : 1;
}

std::string ServerVersionForCompare(std::string_view serverVersion) {
    return FastStringReplace(serverVersion, " build ", ".", rfReplaceAll | rfIgnoreCase);
}

bool IsPlainVersion(std::string_view version) {
    if (version.empty() || version.front() == '.' || version.back() == '.') return false;
    char previous = 0;
    for (const char c : version) {
        if (c == '.' && previous == '.') return false;
        if (c != '.' && (c < '0' || c > '9')) return false;
        previous = c;
    }
    return true;
}

std::optional<std::string> SelectRelease(std::string_view releaseList, std::string_view programVersion,
                                         std::string_view serverVersion) {
    TZelJsonObject document;
    document.LoadFromString(Utf8ToAnsi1252(releaseList));
    if (!document.Exists("releases") || document.GetItem("releases").Kind() != jkArray)
        throw std::runtime_error("Invalid content in versions.json found");
    TZelJsonArray& releases = document.GetItem("releases").AsArray();
    std::optional<std::string> chosen;
    for (std::int32_t i = 0; i < releases.Count(); ++i) {
        TZelJsonItem& item = releases.GetItem(i);
        if (item.Kind() != jkObject) continue;
        TZelJsonObject& release = item.AsObject();
        const std::string version = release.GetItem("version").AsString();
        const std::string minServerVersion = release.GetItem("minServerVersion").AsString();
        // The version becomes part of the setup program's address.
        if (!IsPlainVersion(version)) continue;
        if (CompareVersions(serverVersion, minServerVersion) >= 0 && CompareVersions(programVersion, version) < 0)
            chosen = version;
    }
    return chosen;
}

// Aborts the updater's transfers the moment the job is cancelled, also while the peer is silent.
class TZelUpdater::TAbortOnCancel {
public:
    explicit TAbortOnCancel(TZelUpdater& updater) {
        if (updater.progress_ != nullptr) abort_.emplace(updater.progress_->CancelToken(), TAbort{&updater});
    }

private:
    struct TAbort {
        TZelUpdater* Updater;
        void operator()() const noexcept { Updater->Abort(); }
    };
    std::optional<std::stop_callback<TAbort>> abort_;
};

TZelUpdater::TZelUpdater(TZelUpdateOptions options, TZelLogFile* log, TZelJobProgress* progress)
    : options_(std::move(options)), log_(log), progress_(progress) {}

TZelUpdater::~TZelUpdater() = default;

void TZelUpdater::Log(std::string_view message, int level) const {
    if (log_ != nullptr) log_->LogWithLevel(message, static_cast<TZelLogLevel>(level));
}

TZelHttpClient& TZelUpdater::Http() {
    const std::lock_guard lock(httpLock_);
    if (!http_) {
        TZelHttpOptions http;
        http.ConnectTimeout = options_.ConnectTimeout;
        http.ReadTimeout = options_.ReadTimeout;
        http.CaFile = options_.CaFile;
        http.UserAgent = "KRV-Fenwix";
        http.FollowRedirects = true;
        http.HttpsOnly = true;
        http_ = std::make_unique<TZelHttpClient>(http);
        if (aborted_) http_->Abort();
    }
    return *http_;
}

void TZelUpdater::Abort() noexcept {
    const std::lock_guard lock(httpLock_);
    aborted_ = true;
    if (http_) http_->Abort();
}

bool TZelUpdater::Cancelled() const {
    return aborted_ || (progress_ != nullptr && progress_->Finished());
}

std::string TZelUpdater::ReleaseListUrl() const {
    return "https://" + options_.MakerHost + kReleaseListPath;
}

std::string TZelUpdater::SetupUrl(std::string_view version) const {
    return "https://" + options_.MakerHost +
           FastStringReplace(kSetupPathFormat, "%s", FastStringReplace(version, ".", "_", rfReplaceAll), 0);
}

fs::path TZelUpdater::SetupFile() const {
    return options_.TempDir / "FenwixSetup.exe";
}

std::string TZelUpdater::Get(const std::string& url, std::size_t maxSize) {
    const TAbortOnCancel abortOnCancel(*this);
    TZelHttpRequest request;
    request.Url = url;
    request.MaxBodySize = maxSize;
    TZelHttpResponse response = Http().Perform(request);
    if (!response.Succeeded()) throw std::runtime_error(response.StatusLine);
    return std::move(response.Body);
}

// A check broken off by the user's switch-off or log-off is no error of the maker's host.
void TZelUpdater::LogCheckFailure(const std::exception& e) const {
    if (Cancelled())
        Log("The update check was cancelled.", llMessage);
    else
        Log(std::string("Error getting and validating application update information: ") + e.what(), llError);
}

std::optional<std::string> TZelUpdater::CheckForUpdate(TZelRpcClient& client) {
    std::string serverVersion;
    try {
        TRpcInfo info(client);
        serverVersion = info.GetServerInfo(true).Version;
    } catch (const std::exception& e) {
        LogCheckFailure(e);
        throw std::runtime_error(std::string("Cannot get and validate application update information: ") + e.what());
    }
    return CheckReleases(serverVersion);
}

std::optional<std::string> TZelUpdater::CheckForUpdate(std::string_view serverVersion) {
    return CheckReleases(serverVersion);
}

std::optional<std::string> TZelUpdater::CheckReleases(std::string_view serverVersion) {
    if (options_.MakerHost.empty()) return std::nullopt;
    try {
        Log("Checking for application update...", llMessage);
        const std::string list = Get(ReleaseListUrl(), 1U << 20);
        return SelectRelease(list, options_.ProgramVersion, ServerVersionForCompare(serverVersion));
    } catch (const std::exception& e) {
        LogCheckFailure(e);
        throw std::runtime_error(std::string("Cannot get and validate application update information: ") + e.what());
    }
}

void TZelUpdater::DownloadFile(const std::string& url, const fs::path& fileName) {
    try {
        const TAbortOnCancel abortOnCancel(*this);
        TZelHttpRequest request;
        request.Url = url;
        request.ResponseFile = fileName;
        const TZelHttpResponse response = Http().Perform(request);
        if (!response.Succeeded()) throw std::runtime_error(response.StatusLine);
        if (log_ != nullptr) log_->LogWithCategories("Successfully downloaded \"" + url + "\".", {3});
    } catch (const std::exception& e) {
        throw std::runtime_error("Error downloading file from \"" + url + "\"! Error: " + e.what());
    }
}

void TZelUpdater::VerifySignature(const std::string& url, const fs::path& file) {
    const std::string key = Base64DecodeStr(options_.UpdatePublicKey);
    if (key.size() != kPublicKeySize) throw std::runtime_error("The update key is not an Ed25519 key.");
    std::string signature;
    try {
        signature = Get(url + ".sig", 4096);
    } catch (const std::exception& e) {
        throw std::runtime_error("Cannot get the signature \"" + url + ".sig\": " + e.what());
    }
    if (signature.size() != kSignatureSize || !VerifyEd25519(key, signature, LoadFileToString(file)))
        throw std::runtime_error("The setup program \"" + url + "\" does not carry a valid signature.");
}

void TZelUpdater::RunSetup(const fs::path& setupFile) {
    Log("Updating application...", llMessage);
    std::string output;
    std::uint32_t exitCode = 0;
    bool ran = false;
    bool timedOut = false;
    try {
        // No command interpreter sees the words; the platform quotes them as the program's start-up code splits.
        auto child = std::make_unique<platform::ChildProcess>(platform::ProcessStart{
            .Arguments = {Utf8Of(setupFile), "-nostartstop", "-installdir", Utf8Of(options_.ProgramDir / "")},
            .WorkDir = options_.TempDir,
            .CaptureOutput = true,
            .Hidden = true});
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            child->ReadAvailable(output);
            if (child->WaitFor(std::chrono::milliseconds(10))) {
                child->ReadAvailable(output);
                exitCode = child->ExitCode();
                ran = true;
                break;
            }
            if (Cancelled()) {
                LetRunToItsEnd(std::move(child));
                setupLeftRunning_ = true;
                const std::string text =
                    "The update was cancelled while the setup program ran; it is left to finish on its own, and "
                    "the program starts in the new version when it is started next.";
                Log(text, llWarning);
                throw std::runtime_error(text);
            }
            const auto elapsed =
                std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
            if (options_.SetupTimeoutSeconds > 0 && elapsed.count() > options_.SetupTimeoutSeconds) {
                child->Kill();
                child->ReadAvailable(output);
                timedOut = true;
                break;
            }
        }
    } catch (const std::system_error&) {
        // The setup program could not be started.
    }
    if (ran && exitCode == 0) return;
    // Programs here write UTF-8; the rest of the program reads Windows-1252.
    if (IsUtf8(output)) output = Utf8ToAnsi(output);
    std::string text;
    if (timedOut)
        text = "Error during application update process: the setup program was still running after " +
               std::to_string(options_.SetupTimeoutSeconds) + " seconds and has been ended";
    else if (!ran)
        text = "Error during application update process: the setup program could not be started";
    else
        text = "Error during application update process, exit code: " + std::to_string(exitCode);
    const std::string shown = TrimText(output);
    if (!shown.empty()) text += "\r\n" + shown;
    Log(text, llError);
    throw std::runtime_error(text);
}

void TZelUpdater::StartRestarter() {
    const fs::path restarter = options_.ProgramDir / platform::ExecutableFileName("FenwixRestart");
    try {
        // It runs in its own folder, and ends this process before it starts the updated one.
        platform::ChildProcess child(
            {.Arguments = {Utf8Of(restarter)}, .WorkDir = options_.ProgramDir, .Hidden = true});
        child.Detach();
    } catch (const std::system_error&) {
        const std::string text =
            "Restarting the application failed: \"" + Shown(restarter) + "\" could not be started.";
        Log(text, llError);
        throw std::runtime_error(text);
    }
    Log("Successfully restarted application.", llMessage);
}

void TZelUpdater::InstallUpdate(const std::string& version) {
    if (!IsPlainVersion(version)) throw std::runtime_error("\"" + version + "\" is no version of the program.");
    if (options_.MakerHost.empty()) throw std::runtime_error("No host to download the update from is configured.");
    const fs::path setupFile = SetupFile();
    if (!platform::OnlyUserCanWrite(options_.TempDir))
        throw std::runtime_error("The setup program is not downloaded: other users can write to the folder \"" +
                                 Shown(options_.TempDir) + "\".");
    DeleteFileSafe(setupFile);
    try {
        const std::string url = SetupUrl(version);
        DownloadFile(url, setupFile);
        if (!options_.UpdatePublicKey.empty()) {
            try {
                VerifySignature(url, setupFile);
            } catch (const std::exception& e) {
                Log(std::string("The downloaded setup program was deleted unrun: ") + e.what(), llError);
                throw;
            }
        }
        if (Cancelled()) throw std::runtime_error("The update was cancelled.");
        fs::permissions(setupFile, fs::perms::owner_all, fs::perm_options::replace);
        RunSetup(setupFile);
        Log("Successfully updated application.", llMessage);
        StartRestarter();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        // A setup program left to finish still runs from its file.
        if (!setupLeftRunning_) DeleteFileSafe(setupFile);
        std::rethrow_exception(failure);
    }
}

void TZelUpdater::UpdateApplicationExecute(const std::string& version) {
    if (progress_ != nullptr) {
        progress_->SetMax(100);
        progress_->SetPosition(50);
    }
    const auto end = std::chrono::steady_clock::now() + options_.InstallDelay;
    while (std::chrono::steady_clock::now() < end) {
        if (progress_ != nullptr && progress_->Finished()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    InstallUpdate(version);
}
