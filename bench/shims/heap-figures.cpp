// Loaded into a program (LD_PRELOAD) so that a benchmark can read the heap it has in use, which
// only the program itself can ask its C library. With HEAP_FIGURES_ASK naming a FIFO and
// HEAP_FIGURES_ANSWER a file, a thread of its own waits on the FIFO; for each byte written
// there it writes the bytes in use (small blocks and mapped ones) and the bytes the heaps hold
// free, as "in-use free\n", into the answer file (written beside it and renamed, so a reader
// never sees half a line). The thread sleeps in the kernel between questions: it adds no wake-up
// to a program at rest.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <unistd.h>

namespace {

const char* ask = nullptr;
const char* answer = nullptr;

void tell()
{
    const struct mallinfo2 info = mallinfo2();
    char text[64];
    const int length = std::snprintf(text, sizeof text, "%zu %zu\n", info.uordblks + info.hblkhd, info.fordblks);
    char partial[4096];
    if (length <= 0 || std::snprintf(partial, sizeof partial, "%s.part", answer) >= int(sizeof partial))
        return;
    const int file = ::open(partial, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0)
        return;
    const bool written = ::write(file, text, size_t(length)) == length;
    ::close(file);
    if (written)
        ::rename(partial, answer);
}

void* answerQuestions(void*)
{
    for (;;) {
        // Blocks until the benchmark opens the FIFO to ask.
        const int fifo = ::open(ask, O_RDONLY | O_CLOEXEC);
        if (fifo < 0)
            return nullptr;
        char byte;
        while (::read(fifo, &byte, 1) == 1)
            tell();
        ::close(fifo);
    }
}

__attribute__((constructor)) void startAnswering()
{
    const char* askPath = std::getenv("HEAP_FIGURES_ASK");
    const char* answerPath = std::getenv("HEAP_FIGURES_ANSWER");
    if (!askPath || !*askPath || !answerPath || !*answerPath)
        return;
    // Kept in the environment: a launcher (taskset) that loads this first hands it on to the
    // program it becomes.
    ask = strdup(askPath);
    answer = strdup(answerPath);
    pthread_t thread;
    if (pthread_create(&thread, nullptr, answerQuestions, nullptr) == 0) {
        pthread_setname_np(thread, "heap-figures");
        pthread_detach(thread);
    }
}

} // namespace
