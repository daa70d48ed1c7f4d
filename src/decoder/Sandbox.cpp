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

// Argument `index` of the call equals `value`.
scmp_arg_cmp argumentIs(unsigned index, scmp_datum_t value)
{
    return scmp_arg_cmp { index, SCMP_CMP_EQ, value, 0 };
}

// Argument `index` of the call has every bit of `bits` set.
scmp_arg_cmp argumentHas(unsigned index, scmp_datum_t bits)
{
    return scmp_arg_cmp { index, SCMP_CMP_MASKED_EQ, bits, bits };
}

bool filter(int replyFd, int segmentFd, int fontFd)
{
    scmp_filter_ctx context = seccomp_init(SCMP_ACT_KILL_PROCESS);
    if (!context)
        return false;
    bool ok = true;
    const auto allow = [&](int call) {
        ok = ok && seccomp_rule_add(context, SCMP_ACT_ALLOW, call, 0) == 0;
    };
    const auto allowOn = [&](int call, int fd) {
        ok = ok && seccomp_rule_add(context, SCMP_ACT_ALLOW, call, 1, argumentIs(0, scmp_datum_t(fd))) == 0;
    };
    const auto refuse = [&](int call, int error) {
        ok = ok && seccomp_rule_add(context, SCMP_ACT_ERRNO(error), call, 0) == 0;
    };

    // Reading the picture, and the descriptors handed over.
    for (int call : { SCMP_SYS(read), SCMP_SYS(readv), SCMP_SYS(pread64), SCMP_SYS(lseek),
                 SCMP_SYS(fstat), SCMP_SYS(newfstatat), SCMP_SYS(close) })
        allow(call);
    // Memory.
    for (int call : { SCMP_SYS(brk), SCMP_SYS(mmap), SCMP_SYS(munmap), SCMP_SYS(mremap),
                 SCMP_SYS(mprotect), SCMP_SYS(madvise) })
        allow(call);
    // The answer and messages, the segment's size, font files asked for.
    for (int call : { SCMP_SYS(write), SCMP_SYS(writev) }) {
        allowOn(call, replyFd);
        allowOn(call, STDERR_FILENO);
    }
    allowOn(SCMP_SYS(ftruncate), segmentFd);
    allowOn(SCMP_SYS(sendto), fontFd);
    allowOn(SCMP_SYS(recvmsg), fontFd);
    ok = ok && seccomp_rule_add(context, SCMP_ACT_ALLOW, SCMP_SYS(fcntl), 1,
                       argumentIs(1, scmp_datum_t(F_GETFD))) == 0;
    ok = ok && seccomp_rule_add(context, SCMP_ACT_ALLOW, SCMP_SYS(fcntl), 1,
                       argumentIs(1, scmp_datum_t(F_GETFL))) == 0;
    // Threads (Qt converts and scales large pictures on several), and no other
    // kind of process.
    ok = ok && seccomp_rule_add(context, SCMP_ACT_ALLOW, SCMP_SYS(clone), 1,
                       argumentHas(0, scmp_datum_t(CLONE_THREAD))) == 0;
    refuse(SCMP_SYS(clone3), ENOSYS);
    ok = ok && seccomp_rule_add(context, SCMP_ACT_ALLOW, SCMP_SYS(prctl), 1,
                       argumentIs(0, scmp_datum_t(PR_SET_NAME))) == 0;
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

bool enter(qint64 pictureBytes, int replyFd, int segmentFd, int fontFd)
{
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && limit(pictureBytes)
            && filter(replyFd, segmentFd, fontFd);
}

} // namespace Sandbox
