#pragma once

// The updater: reads the maker's release list, picks the newest release that the groupware server supports,
// downloads its setup program, checks it, runs it over the program's folder and starts the restarter, which ends
// this process and starts the updated program. It sees no widget: it takes the values below, a progress-and-cancel
// interface and the log, and reports by its result or by throwing.
//
// What is downloaded is run, so every request and every redirect stays on HTTPS with a verified certificate, a body
// shorter than announced fails, the setup program lies in a folder that only this user can write, and, when the
// deployment names an update key, the setup program must carry a valid Ed25519 signature (64 raw bytes at its own
// address with ".sig" appended) or it is deleted unrun.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "jobbase/zel_jobprogress.h"

class TZelLogFile;
class TZelRpcClient;
class TZelHttpClient;
struct TDeployment;

struct TZelUpdateOptions {
    // host[:port] of the maker's web host; empty: there is no update to look for.
    std::string MakerHost;
    // PEM certificates trusted beside the system's.
    std::filesystem::path CaFile;
    // Base64 of a 32-byte Ed25519 key; empty: the setup program is trusted by TLS alone.
    std::string UpdatePublicKey;
    // The running program's version in four parts ("1.0.4.0").
    std::string ProgramVersion;
    // The program's folder: the setup program installs into it, and the restarter lies in it.
    std::filesystem::path ProgramDir;
    // The per-process temporary folder; the setup program is saved here.
    std::filesystem::path TempDir;
    std::int32_t SetupTimeoutSeconds = 300;
    std::chrono::milliseconds ConnectTimeout{10000};
    std::chrono::milliseconds ReadTimeout{10000};
    // Pause before the installation that the user asked for, so that the wait overlay can be read.
    std::chrono::milliseconds InstallDelay{2000};
};

// The running program's values: the deployment's maker's host, CA file and update key, the version of the program's
// own file, its folder and the per-process temporary folder.
TZelUpdateOptions MakeUpdateOptions(const TDeployment& deployment, const std::filesystem::path& programDir,
                                    const std::filesystem::path& tempDir);

// -1 when a is lower, 0 when equal, 1 when higher. Parts compare as integers (text that is none reads as 0); with
// equal common parts, fewer parts are lower: 1.2 < 1.2.0, 1.9 < 1.10.
int CompareVersions(std::string_view a, std::string_view b);

// The groupware server's version text made comparable: "5.3.1 build 1234" gives "5.3.1.1234".
std::string ServerVersionForCompare(std::string_view serverVersion);

// A version that may go into an address: digits separated by single dots.
bool IsPlainVersion(std::string_view version);

// The release to install from the release list's text (UTF-8): the last release whose "version" is plain and above
// programVersion and whose "minServerVersion" the server reaches. Throws for a list that is not a JSON object with
// an array "releases".
std::optional<std::string> SelectRelease(std::string_view releaseList, std::string_view programVersion,
                                         std::string_view serverVersion);

class TZelUpdater {
public:
    // log may be null. progress is the job's that runs the updater, or null for a job that cannot be cancelled;
    // once it is cancelled, a running check or download ends at once, a running setup program is left to finish
    // unwaited for, and nothing further is started.
    TZelUpdater(TZelUpdateOptions options, TZelLogFile* log, TZelJobProgress* progress = nullptr);
    ~TZelUpdater();
    TZelUpdater(const TZelUpdater&) = delete;
    TZelUpdater& operator=(const TZelUpdater&) = delete;

    // The version of a release to install, or none. Reads the server's version through client first, which also
    // makes the client connect and log in; without a maker's host it stops there. Throws "Cannot get and validate
    // application update information: %s" with the cause.
    std::optional<std::string> CheckForUpdate(TZelRpcClient& client);
    // The same with the server's version already known.
    std::optional<std::string> CheckForUpdate(std::string_view serverVersion);

    // GETs url into fileName. Throws "Error downloading file from "url"! Error: %s"; what was written stays.
    void DownloadFile(const std::string& url, const std::filesystem::path& fileName);

    // Downloads, checks and runs the setup program of version, then starts the restarter. Returns once the
    // restarter runs, which ends this process; throws what failed, and leaves no setup program behind then, except
    // one that was cancelled while it ran and finishes on its own.
    void InstallUpdate(const std::string& version);

    // The job after the user agreed to install: the progress shown, a short pause, InstallUpdate.
    void UpdateApplicationExecute(const std::string& version);

    // The addresses on the maker's host.
    [[nodiscard]] std::string ReleaseListUrl() const;
    [[nodiscard]] std::string SetupUrl(std::string_view version) const;
    [[nodiscard]] std::filesystem::path SetupFile() const;

    // From any thread: ends a running check or download at once and refuses later ones; a setup program that has
    // started is left to finish on its own, unwaited for, and the restarter is not started. Never throws.
    void Abort() noexcept;

private:
    class TAbortOnCancel;
    std::optional<std::string> CheckReleases(std::string_view serverVersion);
    std::string Get(const std::string& url, std::size_t maxSize);
    void VerifySignature(const std::string& url, const std::filesystem::path& file);
    void RunSetup(const std::filesystem::path& setupFile);
    void StartRestarter();
    void Log(std::string_view message, int level) const;
    void LogCheckFailure(const std::exception& e) const;
    TZelHttpClient& Http();
    [[nodiscard]] bool Cancelled() const;

    TZelUpdateOptions options_;
    TZelLogFile* log_;
    TZelJobProgress* progress_;
    std::mutex httpLock_;
    std::unique_ptr<TZelHttpClient> http_;
    std::atomic<bool> aborted_{false};
    bool setupLeftRunning_ = false;
};
