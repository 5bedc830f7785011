// Runs a piece of a test in a child process that cannot write into a folder,
// whoever runs the tests, the superuser included:
// 1. the folder is mounted read-only (a bind mount) in a mount namespace of
//    the child's own: as the superuser directly, as another user inside a
//    user namespace of its own; a read-only mount stops the superuser too;
// 2. where no namespace can be made (a container without the right), a
//    superuser child gives up the capabilities that pass file permissions,
//    and the folder's own permissions (set by the caller) forbid writing;
// 3. another user's child is held by those permissions alone.
// The child checks that a new file cannot be made there before the piece runs.
#pragma once

#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

namespace korvalin::test {

struct TReadOnlyRun {
    bool Ran = false;    // the piece ran with the folder unwritable
    std::string How;     // how the folder was made unwritable, or why it could not be
    std::string Output;  // what the piece returned
};

namespace detail {

inline bool WriteText(const char* path, const std::string& text) {
    const int fd = open(path, O_WRONLY);
    if (fd < 0) return false;
    const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return ok;
}

inline bool MountReadOnly(const std::string& folder) {
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (geteuid() == 0) {
        if (unshare(CLONE_NEWNS) != 0) return false;
    } else {
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        // The same user, as root of the new namespace.
        if (!WriteText("/proc/self/setgroups", "deny") ||
            !WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return false;
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    if (mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
    // A remount keeps the flags the mount under it has (a user namespace may not drop them).
    struct statvfs st {};
    if (statvfs(folder.c_str(), &st) != 0) return false;
    unsigned long flags = MS_REMOUNT | MS_BIND | MS_RDONLY;
    if (st.f_flag & ST_NOSUID) flags |= MS_NOSUID;
    if (st.f_flag & ST_NODEV) flags |= MS_NODEV;
    if (st.f_flag & ST_NOEXEC) flags |= MS_NOEXEC;
    if (st.f_flag & ST_NOATIME) flags |= MS_NOATIME;
    if (st.f_flag & ST_NODIRATIME) flags |= MS_NODIRATIME;
    if (st.f_flag & ST_RELATIME) flags |= MS_RELATIME;
    return mount(nullptr, folder.c_str(), nullptr, flags, nullptr) == 0;
}

inline bool DropPermissionCapabilities() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
        data[cap / 32].effective &= ~(1u << (cap % 32));
        data[cap / 32].permitted &= ~(1u << (cap % 32));
        data[cap / 32].inheritable &= ~(1u << (cap % 32));
    }
    return syscall(SYS_capset, &header, data) == 0;
}

// The system's reason for refusing a new file there; empty when one was made.
inline std::string RefusedReason(const std::string& folder) {
    const std::string probe = folder + "/probe-of-the-test";
    const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return std::strerror(errno);
    close(fd);
    unlink(probe.c_str());
    return "";
}

}  // namespace detail

// `folder` should already have permissions without write access (0555).
inline TReadOnlyRun RunWithReadOnlyFolder(const std::string& folder, const std::function<std::string()>& piece) {
    int link[2];
    if (pipe(link) != 0) return {false, "no pipe", ""};
    const pid_t child = fork();
    if (child < 0) return {false, "no child process", ""};
    if (child == 0) {
        close(link[0]);
        std::string how;
        if (detail::MountReadOnly(folder))
            how = "a read-only bind mount";
        else if (geteuid() == 0 && detail::DropPermissionCapabilities())
            how = "the superuser without the capabilities that pass file permissions";
        else if (geteuid() != 0)
            how = "the folder's permissions";
        const std::string reason = how.empty() ? "" : detail::RefusedReason(folder);
        std::string report;
        if (how.empty())
            report = "0\nno way to make the folder unwritable here\n";
        else if (reason.empty())
            report = "0\n" + how + " left the folder writable\n";
        else
            report = "1\n" + how + " (" + reason + ")\n" + piece();
        const char* p = report.data();
        std::size_t left = report.size();
        while (left > 0) {
            const ssize_t n = write(link[1], p, left);
            if (n <= 0) break;
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        close(link[1]);
        _exit(0);
    }
    close(link[1]);
    std::string report;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(link[0], buffer, sizeof buffer)) > 0) report.append(buffer, static_cast<std::size_t>(n));
    close(link[0]);
    int status = 0;
    waitpid(child, &status, 0);
    TReadOnlyRun run;
    const std::size_t first = report.find('\n');
    const std::size_t second = first == std::string::npos ? first : report.find('\n', first + 1);
    if (second == std::string::npos || !WIFEXITED(status)) return {false, "the child process failed", report};
    run.Ran = report.compare(0, first, "1") == 0;
    run.How = report.substr(first + 1, second - first - 1);
    run.Output = report.substr(second + 1);
    return run;
}

}  // namespace korvalin::test
