#include "Sandbox.h"

#include "PictureKinds.h"

#include <cerrno>
#include <cstdio>
#include <initializer_list>

#include <fcntl.h>
#include <linux/sched.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Sandbox {
namespace {

bool setLimit(int resource, rlim_t value)
{
    const rlimit limit { value, value };
    return setrlimit(resource, &limit) == 0;
}

// The address space in use now: the program and its libraries.
rlim_t addressSpaceInUse()
{
    FILE *statm = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    if (statm) {
        if (std::fscanf(statm, "%lu", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    return rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
}

bool limit(qint64 pictureBytes)
{
    constexpr rlim_t MiB = 1024 * 1024;
    const rlim_t pictureMax = rlim_t(PictureKinds::MaxPixels) * 4;
    // The mapped file, the picture in the segment, one working copy of it (Qt's
    // readers decode into memory of their own), and room for the decoders.
    const rlim_t addressSpace = addressSpaceInUse() + rlim_t(pictureBytes) + 2 * pictureMax + 512 * MiB;
    const bool limited = setLimit(RLIMIT_CORE, 0) && setLimit(RLIMIT_CPU, 25)
            && setLimit(RLIMIT_FSIZE, pictureMax) && setLimit(RLIMIT_NOFILE, 64);
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer reserves terabytes of address space for its shadow memory.
    Q_UNUSED(addressSpace);
    return limited;
#else
    return limited && setLimit(RLIMIT_AS, addressSpace);
#endif
}

// --- Landlock --------------------------------------------------------------------
// The kernel's interface, as far as it is used here; each ABI adds to the last.

struct LandlockRuleset
{
    quint64 handledFileSystem;
    quint64 handledNetwork; // ABI 4
    quint64 scoped;         // ABI 6
};

constexpr quint32 LandlockVersionQuery = 1U << 0;

quint64 fileSystemRights(int abi)
{
    quint64 rights = (1ULL << 13) - 1; // execute ... make symbolic links
    if (abi >= 2)
        rights |= 1ULL << 13; // refer (links and renames across folders)
    if (abi >= 3)
        rights |= 1ULL << 14; // truncate
    if (abi >= 5)
        rights |= 1ULL << 15; // device ioctl
    return rights;
}

constexpr quint64 NetworkRights = (1ULL << 0) | (1ULL << 1); // bind and connect TCP
constexpr quint64 Scopes = (1ULL << 0) | (1ULL << 1); // abstract sockets and signals outside

// Takes away every kind of file-system access the kernel's Landlock knows (and the
// network and signals, where it knows those), with no exception: the descriptors
// already open stay usable. True where it was done or the kernel has no Landlock.
bool landlock()
{
    const int abi = landlockAbi();
    if (abi <= 0)
        return true;
    LandlockRuleset ruleset { fileSystemRights(abi), abi >= 4 ? NetworkRights : 0,
        abi >= 6 ? Scopes : 0 };
    const size_t size = abi >= 6 ? sizeof ruleset
            : abi >= 4           ? offsetof(LandlockRuleset, scoped)
                                 : offsetof(LandlockRuleset, handledNetwork);
    const long fd = syscall(SYS_landlock_create_ruleset, &ruleset, size, 0U);
    if (fd < 0)
        return false;
    const bool done = syscall(SYS_landlock_restrict_self, int(fd), 0U) == 0;
    close(int(fd));
    return done;
}

// --- The system-call filter ------------------------------------------------------

scmp_arg_cmp argumentIs(unsigned index, scmp_datum_t value)
{
    return scmp_arg_cmp { index, SCMP_CMP_EQ, value, 0 };
}

scmp_arg_cmp argumentAtLeast(unsigned index, scmp_datum_t value)
{
    return scmp_arg_cmp { index, SCMP_CMP_GE, value, 0 };
}

// Argument `index` of the call has every bit of `bits` set.
scmp_arg_cmp argumentHas(unsigned index, scmp_datum_t bits)
{
    return scmp_arg_cmp { index, SCMP_CMP_MASKED_EQ, bits, bits };
}

bool filter(const Descriptors &fds)
{
    scmp_filter_ctx context = seccomp_init(SCMP_ACT_KILL_PROCESS);
    if (!context)
        return false;
    bool ok = true;
    const auto allow = [&](int call) {
        ok = ok && seccomp_rule_add(context, SCMP_ACT_ALLOW, call, 0) == 0;
    };
    const auto allowWhen = [&](int call, scmp_arg_cmp condition) {
        ok = ok && seccomp_rule_add(context, SCMP_ACT_ALLOW, call, 1, condition) == 0;
    };
    const auto refuse = [&](int call, int error) {
        ok = ok && seccomp_rule_add(context, SCMP_ACT_ERRNO(error), call, 0) == 0;
    };

    // Reading and sizing up the picture, the segment and the font files handed
    // over; any other descriptor (the reply, standard error, the socket) cannot be
    // read from, and a file cannot be looked at by name. A decoder's fstat goes to
    // the call that takes only a descriptor (the program provides it).
    for (int call : { SCMP_SYS(read), SCMP_SYS(readv), SCMP_SYS(pread64), SCMP_SYS(lseek),
                 SCMP_SYS(fstat) }) {
        allowWhen(call, argumentIs(0, scmp_datum_t(fds.picture)));
        allowWhen(call, argumentIs(0, scmp_datum_t(fds.segment)));
        allowWhen(call, argumentAtLeast(0, scmp_datum_t(fds.firstReceived)));
        for (int other = 0; other < fds.firstReceived; ++other) {
            if (other != fds.picture && other != fds.segment) {
                ok = ok && seccomp_rule_add(context, SCMP_ACT_ERRNO(EBADF), call, 1,
                                   argumentIs(0, scmp_datum_t(other))) == 0;
            }
        }
    }
    for (int call : { SCMP_SYS(newfstatat), SCMP_SYS(stat), SCMP_SYS(lstat) })
        refuse(call, EACCES);
    // Qt falls back to fstat where there is no statx.
    refuse(SCMP_SYS(statx), ENOSYS);
    allow(SCMP_SYS(close));
    // Memory.
    for (int call : { SCMP_SYS(brk), SCMP_SYS(mmap), SCMP_SYS(munmap), SCMP_SYS(mremap),
                 SCMP_SYS(mprotect), SCMP_SYS(madvise) })
        allow(call);
    // The answer and messages, the segment's size, font files asked for.
    for (int call : { SCMP_SYS(write), SCMP_SYS(writev) }) {
        allowWhen(call, argumentIs(0, scmp_datum_t(fds.reply)));
        allowWhen(call, argumentIs(0, scmp_datum_t(STDERR_FILENO)));
    }
    allowWhen(SCMP_SYS(ftruncate), argumentIs(0, scmp_datum_t(fds.segment)));
    allowWhen(SCMP_SYS(sendto), argumentIs(0, scmp_datum_t(fds.fonts)));
    allowWhen(SCMP_SYS(recvmsg), argumentIs(0, scmp_datum_t(fds.fonts)));
    allowWhen(SCMP_SYS(fcntl), argumentIs(1, scmp_datum_t(F_GETFD)));
    allowWhen(SCMP_SYS(fcntl), argumentIs(1, scmp_datum_t(F_GETFL)));
    // Threads (Qt converts and scales large pictures on several), and no other
    // kind of process.
    allowWhen(SCMP_SYS(clone), argumentHas(0, scmp_datum_t(CLONE_THREAD)));
    refuse(SCMP_SYS(clone3), ENOSYS);
    allowWhen(SCMP_SYS(prctl), argumentIs(0, scmp_datum_t(PR_SET_NAME)));
    for (int call : { SCMP_SYS(futex), SCMP_SYS(set_robust_list), SCMP_SYS(rseq),
                 SCMP_SYS(sched_yield), SCMP_SYS(sched_getaffinity), SCMP_SYS(getpid),
                 SCMP_SYS(gettid), SCMP_SYS(getrandom), SCMP_SYS(clock_gettime),
                 SCMP_SYS(clock_nanosleep), SCMP_SYS(nanosleep), SCMP_SYS(rt_sigaction),
                 SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigreturn), SCMP_SYS(sigaltstack),
                 SCMP_SYS(sysinfo), SCMP_SYS(exit), SCMP_SYS(exit_group) })
        allow(call);
    // Is stderr a terminal? No. Questions about files by name get no answer (the
    // font code asks where the program lies, and whether files are there).
    refuse(SCMP_SYS(ioctl), ENOTTY);
    for (int call : { SCMP_SYS(readlink), SCMP_SYS(readlinkat), SCMP_SYS(access),
                 SCMP_SYS(faccessat), SCMP_SYS(faccessat2), SCMP_SYS(getcwd) })
        refuse(call, EACCES);

#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer checks whether memory can be read by writing it into a
    // pipe of its own, and asks about its limits.
    for (int call : { SCMP_SYS(pipe), SCMP_SYS(pipe2), SCMP_SYS(write), SCMP_SYS(getrlimit),
                 SCMP_SYS(prlimit64), SCMP_SYS(mincore), SCMP_SYS(prctl) })
        allow(call);
#endif

    ok = ok && seccomp_load(context) == 0;
    seccomp_release(context);
    return ok;
}

} // namespace

int landlockAbi()
{
    const long abi = syscall(SYS_landlock_create_ruleset, nullptr, 0, LandlockVersionQuery);
    return abi > 0 ? int(abi) : 0;
}

bool enter(qint64 pictureBytes, const Descriptors &descriptors, bool filtered)
{
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && limit(pictureBytes) && landlock()
            && (!filtered || filter(descriptors));
}

} // namespace Sandbox
