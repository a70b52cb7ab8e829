/*
 * Writes a text report when the process dies, along two paths. An uncaught exception reaches the
 * terminate handler, which can still run ordinary code and hands type, message and stack to the
 * installed reporter before aborting. A fatal signal reaches a handler that builds its report from
 * fixed buffers and low-level calls. The abort of the first path raises SIGABRT and so enters the
 * second, where a shared flag stops a duplicate report. Install prepares the folder, header and
 * alternate stack that the signal path relies on.
 */
#include "platform/system/CrashHandler.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <time.h>
#include <typeinfo>
#include <unistd.h>

namespace platform::system {

namespace {

// Everything the signal handler reads was filled in before it could run.
constexpr size_t kPathMax = 4096;
// Plain arrays rather than Qt strings, so the signal handler can read them without allocating.
char g_folder[kPathMax];
char g_header[1024];
char g_page[1024];
std::atomic<bool> g_installed{false};
std::atomic<bool> g_reportWritten{false}; // by the terminate handler, before its abort()
// Counts entries into the signal handler. Only the entry that finds 0 may write a report; a fault
// in another thread or during the report goes straight to the default action.
std::atomic<int> g_inSignal{0};
// Shared by both makers of report names, so names from one process differ even within the same
// millisecond.
std::atomic<unsigned> g_reportCounter{0};
CrashHandler::TerminateReporter *g_onTerminate = nullptr;
std::terminate_handler g_previousTerminate = nullptr;

// SIGABRT covers a direct abort() as well as the one that ends OnTerminate.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Text that is too long is cut to size - 1 bytes, and the result is always terminated. The size
// must be at least 1.
void CopyInto(char *out, size_t size, const QByteArray &text)
{
    const size_t n = std::min(size - 1, size_t(text.size()));
    std::memcpy(out, text.constData(), n);
    out[n] = '\0';
}

// ---- a fixed buffer that text is appended to without allocating
struct Buffer
{
    char *data;
    size_t cap;
    size_t len = 0;
    void Add(const char *s, size_t n)
    {
        // Text that does not fit is cut off. As len never passes cap, the subtraction cannot wrap.
        if (n > cap - len) n = cap - len;
        std::memcpy(data + len, s, n);
        len += n;
    }
    void Add(const char *s) { Add(s, std::strlen(s)); }
    void AddNumber(uint64_t v)
    {
        // A 64-bit number has at most 20 digits. They come out lowest first and are added in
        // reverse; the do loop makes 0 print as "0".
        char digits[24];
        int i = 0;
        do {
            digits[i++] = char('0' + v % 10);
            v /= 10;
        } while (v);
        while (i) Add(&digits[--i], 1);
    }
};

// ---- SHA-1 (FIPS 180-4), small enough to run inside a signal handler
struct Sha1
{
    uint32_t h[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    unsigned char block[64];
    size_t used = 0;
    uint64_t total = 0;

    // n must be from 1 to 31, since a shift by 32 is undefined; the callers use 1, 5 and 30.
    static uint32_t Rol(uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }
    void Compress()
    {
        uint32_t w[80];
        for (int i = 0; i < 16; ++i)
            w[i] = uint32_t(block[4 * i]) << 24 | uint32_t(block[4 * i + 1]) << 16 | uint32_t(block[4 * i + 2]) << 8
                | uint32_t(block[4 * i + 3]);
        for (int i = 16; i < 80; ++i) w[i] = Rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        for (int i = 0; i < 80; ++i) {
            uint32_t f, k;
            if (i < 20) f = (b & c) | (~b & d), k = 0x5A827999u;
            else if (i < 40) f = b ^ c ^ d, k = 0x6ED9EBA1u;
            else if (i < 60) f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDCu;
            else f = b ^ c ^ d, k = 0xCA62C1D6u;
            const uint32_t t = Rol(a, 5) + f + e + k + w[i];
            e = d, d = c, c = Rol(b, 30), b = a, a = t;
        }
        h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e;
    }
    void Add(const unsigned char *p, size_t n)
    {
        total += n;
        while (n--) {
            block[used++] = *p++;
            if (used == 64) Compress(), used = 0;
        }
    }
    void Hex(char out[41])
    {
        // Taken before the padding, because Add counts the padding bytes into total too. Hex
        // changes the state, so it can be called only once per hash.
        const uint64_t bits = total * 8;
        const unsigned char one = 0x80, zero = 0;
        // Pads with 0x80 and then zeros until 56 bytes of the block are used, leaving eight for
        // the length. A 3-byte text gets 52 zeros; with more than 56 bytes used, the zeros run on
        // into a further block.
        Add(&one, 1);
        while (used != 56) Add(&zero, 1);
        // The length goes in highest byte first and straight into the block, so the full block has
        // to be compressed by hand below.
        for (int i = 7; i >= 0; --i) {
            const unsigned char b = (bits >> (8 * i)) & 0xff;
            block[used++] = b;
        }
        Compress();
        static const char digits[] = "0123456789abcdef";
        for (int i = 0; i < 20; ++i) {
            // Picks byte i from the five words, highest byte first: i = 5 is word 1 shifted right
            // by 16.
            const unsigned v = (h[i / 4] >> (24 - 8 * (i % 4))) & 0xff;
            out[2 * i] = digits[v >> 4];
            out[2 * i + 1] = digits[v & 15];
        }
        out[40] = '\0';
    }
};

const char *SignalName(int sig)
{
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
    }
}

const char *SignalMessage(int sig)
{
    switch (sig) {
    case SIGSEGV: return "Segmentation fault";
    case SIGBUS: return "Bus error";
    case SIGFPE: return "Floating point exception";
    case SIGILL: return "Illegal instruction";
    case SIGABRT: return "Aborted";
    default: return "Fatal signal";
    }
}

// Goes on after a partial write or an interrupted call. Any other failure ends it silently, as
// nothing more can be done in a dying process.
void WriteAll(int fd, const char *p, size_t n)
{
    while (n) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        p += w, n -= size_t(w);
    }
}

// The report file's name without the folder, as NewReportName makes it.
void AddReportName(Buffer &b)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    b.Add("crash-");
    // Milliseconds since the epoch: 5 s and 250000000 ns give 5250.
    b.AddNumber(uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_nsec) / 1000000);
    b.Add("-");
    b.AddNumber(uint64_t(::getpid()));
    b.Add("-");
    b.AddNumber(g_reportCounter.fetch_add(1));
    b.Add(".txt");
}

void WriteSignalReport(int sig)
{
    // Static because the alternate stack has only 64 KiB in all, and this buffer would take most
    // of it.
    static char text[48 * 1024];
    Buffer t{text, sizeof text};
    t.Add(SignalName(sig));
    t.Add("\n");
    t.Add(SignalMessage(sig));
    t.Add("\n");
    // The stack: backtrace_symbols_fd writes without allocating; a pipe brings the lines back.
    void *frames[64];
    const int depth = ::backtrace(frames, 64);
    int fds[2];
    // The write end has to be closed before reading, or the read loop would never see the end of
    // the data.
    if (depth > 0 && ::pipe(fds) == 0) {
        ::backtrace_symbols_fd(frames, depth, fds[1]);
        ::close(fds[1]);
        char chunk[4096];
        ssize_t n;
        while ((n = ::read(fds[0], chunk, sizeof chunk)) > 0) t.Add(chunk, size_t(n));
        ::close(fds[0]);
    }
    while (t.len && text[t.len - 1] == '\n') --t.len; // the stack ends where the page part begins
    t.Add(g_page);

    Sha1 sha;
    // Covers signal, stack and page part. The header is written to the file but stays out of the
    // hash, so a different header alone does not change it.
    sha.Add(reinterpret_cast<const unsigned char *>(text), t.len);
    char hash[41];
    sha.Hex(hash);

    static char path[kPathMax + 128], temp[kPathMax + 128];
    // One byte less than the array, which keeps room for the terminator even when the text is cut.
    Buffer p{path, sizeof path - 1};
    p.Add(g_folder);
    p.Add("/");
    AddReportName(p);
    path[p.len] = '\0';
    Buffer tp{temp, sizeof temp - 1};
    tp.Add(path);
    tp.Add(".part");
    temp[tp.len] = '\0';

    // Written under a temporary name and renamed when complete, so a file with the final name is
    // never half written. Only the owner may read it.
    const int fd = ::open(temp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    WriteAll(fd, g_header, std::strlen(g_header));
    WriteAll(fd, text, t.len);
    // 13 is the length of this text, line break included.
    WriteAll(fd, "\nProblemHash:", 13);
    WriteAll(fd, hash, 40);
    ::fsync(fd);
    ::close(fd);
    ::rename(temp, path);
}

void OnFatalSignal(int sig)
{
    // A fault inside the handler itself ends the process at once.
    if (g_inSignal.fetch_add(1) == 0 && !g_reportWritten.load()) WriteSignalReport(sig);
    // The handler was reset on entry: the signal now does what it always did.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

// Runs on the thread that called terminate, with the uncaught exception still current if there is
// one.
void OnTerminate()
{
    static std::atomic<bool> once{false};
    // A second terminate, from another thread or from within the reporter, skips the reporter and
    // aborts.
    if (!once.exchange(true) && g_onTerminate && *g_onTerminate) {
        QString type = QStringLiteral("std::terminate");
        QString message = QStringLiteral("terminate called without an active exception");
        if (std::exception_ptr error = std::current_exception()) {
            // The runtime knows the type even of a thrown value that is no std::exception;
            // rethrowing below is how the message is reached.
            if (const std::type_info *t = abi::__cxa_current_exception_type()) type = CrashHandler::TypeName(t->name());
            try {
                std::rethrow_exception(error);
            } catch (const std::exception &e) {
                message = QString::fromUtf8(e.what());
            } catch (...) {
                // No text can be had from such a value, so the report has its type alone.
                message.clear();
            }
        }
        try {
            (*g_onTerminate)(type, message, CrashHandler::StackTrace(1));
            // Set only when the reporter returned. If it threw, the flag stays false and the
            // SIGABRT handler writes its own report.
            g_reportWritten = true;
        } catch (...) {
        }
    }
    std::abort();
}

} // namespace

void CrashHandler::Install(const QString &folder, const QByteArray &header, TerminateReporter onTerminate)
{
    QDir().mkpath(folder);
    // Made absolute, so the report still finds its folder after a change of working directory.
    CopyInto(g_folder, sizeof g_folder, QFile::encodeName(QDir(folder).absolutePath()));
    CopyInto(g_header, sizeof g_header, header);
    delete g_onTerminate;
    g_onTerminate = new TerminateReporter(std::move(onTerminate));
    // A repeated call replaces folder, header and reporter, but the handlers are set up once.
    if (g_installed.exchange(true)) return;

    // backtrace() loads its unwinder on first use; do that now, not inside a handler.
    void *warmUp[2];
    ::backtrace(warmUp, 2);
    // Its own stack, so that a stack overflow can still be reported.
    static char *altStack = new char[64 * 1024];
    // The alternate stack holds for the calling thread only.
    stack_t ss{};
    ss.ss_sp = altStack;
    ss.ss_size = 64 * 1024;
    ::sigaltstack(&ss, nullptr);
    for (int sig : kSignals) {
        struct sigaction sa{};
        sa.sa_handler = OnFatalSignal;
        sigemptyset(&sa.sa_mask);
        // SA_ONSTACK uses the alternate stack, SA_RESETHAND restores the default action on entry,
        // and SA_NODEFER leaves the signal unblocked, so the raise in the handler takes effect at
        // once.
        sa.sa_flags = SA_ONSTACK | SA_RESETHAND | SA_NODEFER;
        ::sigaction(sig, &sa, nullptr);
    }
    g_previousTerminate = std::set_terminate(OnTerminate);
}

bool CrashHandler::IsInstalled() { return g_installed.load(); }

void CrashHandler::SetPagePart(const QByteArray &pagePart)
{
    // Filled beside the handler's reads: the copy is short and a torn text only spoils one report.
    CopyInto(g_page, sizeof g_page, pagePart);
}

QString CrashHandler::TypeName(const char *mangled)
{
    if (!mangled) return {};
    int status = 0;
    // The demangler returns memory from malloc, hence free as the deleter. A name it cannot read
    // is returned unchanged.
    std::unique_ptr<char, void (*)(void *)> plain(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return QString::fromUtf8(status == 0 && plain ? plain.get() : mangled);
}

QString CrashHandler::StackTrace(int skip)
{
    void *frames[64];
    const int depth = ::backtrace(frames, 64);
    std::unique_ptr<char *, void (*)(void *)> symbols(::backtrace_symbols(frames, depth), std::free);
    QStringList lines;
    // Frame 0 is this function. OnTerminate passes 1 to leave itself out too, so its trace starts
    // at frame 2.
    for (int i = 1 + skip; i < depth; ++i) {
        // Without symbols, the bare address in hex is listed.
        QString line = symbols ? QString::fromUtf8(symbols.get()[i]) : QString::number(quintptr(frames[i]), 16);
        // "binary(_ZN4zupo3AppC1Ev+0x12) [0x...]": the mangled name is readable when demangled.
        const qsizetype open = line.indexOf(QLatin1Char('(')), plus = line.indexOf(QLatin1Char('+'), open);
        // Needs at least one character between "(" and "+", so "binary(+0x12)" stays as it is.
        if (open >= 0 && plus > open + 1) {
            const QByteArray name = line.mid(open + 1, plus - open - 1).toUtf8();
            line.replace(open + 1, plus - open - 1, TypeName(name.constData()));
        }
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

// Each call uses up a counter value, so a name must be kept, not asked for again.
QString CrashHandler::NewReportName()
{
    return QStringLiteral("crash-%1-%2-%3.txt")
        .arg(QDateTime::currentMSecsSinceEpoch())
        .arg(qint64(::getpid()))
        .arg(g_reportCounter.fetch_add(1));
}

} // namespace platform::system
