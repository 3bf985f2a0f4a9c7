/* The disk's floor of a durable batch: THREADS threads write FILES files of BYTES bytes each
 * into FOLDER, each without a name until it is written, flushed (fdatasync) and linked under its
 * name, and the folder is flushed (fsync) at the end. With FLUSH 0 nothing is flushed. No
 * conversion, so its time is what putting such a batch in place must spend on this disk.
 *
 *   batch_floor FOLDER THREADS FLUSH [FILES BYTES]
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kMaxThreads = 256 };

static const char* g_szFolder;
static int g_nFiles = 1000, g_nBytes = 36000, g_bFlush = 1;
static atomic_int g_nNext;
static atomic_int g_nFailed;
static char* g_pBuf;

static void* Work(void* p) {
    (void)p;
    char szProc[64], szName[4096];
    for (int i; (i = atomic_fetch_add(&g_nNext, 1)) < g_nFiles;) {
        const int fd = open(g_szFolder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
        snprintf(szProc, sizeof szProc, "/proc/self/fd/%d", fd);
        snprintf(szName, sizeof szName, "%s/f%05d", g_szFolder, i);
        if (fd < 0 || write(fd, g_pBuf, (size_t)g_nBytes) != g_nBytes ||
            (g_bFlush && fdatasync(fd) != 0) ||
            linkat(AT_FDCWD, szProc, AT_FDCWD, szName, AT_SYMLINK_FOLLOW) != 0)
            atomic_fetch_add(&g_nFailed, 1);
        if (fd >= 0) close(fd);
    }
    return NULL;
}

int main(int argc, char** argv) {
    if (argc != 4 && argc != 6) {
        fprintf(stderr, "usage: batch_floor FOLDER THREADS FLUSH [FILES BYTES]\n");
        return 2;
    }
    g_szFolder = argv[1];
    int nThreads = atoi(argv[2]);
    g_bFlush = atoi(argv[3]);
    if (argc == 6) {
        g_nFiles = atoi(argv[4]);
        g_nBytes = atoi(argv[5]);
    }
    if (nThreads < 1) nThreads = 1;
    if (nThreads > kMaxThreads) nThreads = kMaxThreads;
    g_pBuf = malloc((size_t)g_nBytes);
    if (!g_pBuf || (mkdir(g_szFolder, 0777) != 0 && access(g_szFolder, W_OK) != 0)) return 1;
    /* Bytes that are not all zero, so that no file system can store them as a hole. */
    for (int i = 0; i < g_nBytes; ++i) g_pBuf[i] = (char)('a' + i % 26);
    pthread_t threads[kMaxThreads];
    int nStarted = 0;
    while (nStarted < nThreads && pthread_create(&threads[nStarted], NULL, Work, NULL) == 0)
        ++nStarted;
    if (nStarted == 0) Work(NULL);
    for (int i = 0; i < nStarted; ++i) pthread_join(threads[i], NULL);
    if (g_bFlush) {
        const int fd = open(g_szFolder, O_RDONLY | O_DIRECTORY);
        if (fd < 0 || fsync(fd) != 0) atomic_fetch_add(&g_nFailed, 1);
        if (fd >= 0) close(fd);
    }
    free(g_pBuf);
    if (g_nFailed) fprintf(stderr, "batch_floor: %d files failed\n", g_nFailed);
    return g_nFailed ? 1 : 0;
}
