/* The I/O floor of a conversion: reads the whole input, writes the given number of bytes to a
 * temporary file beside the output and renames it into place, in 1 MiB writes as the converter
 * does. The file is flushed to the disk (fdatasync) before the rename and its folder (fsync) after,
 * as an output that must be the complete old or the complete new file after a power cut needs.
 * Nothing else, so its time is what any converter of that input to that output must spend.
 *
 *   io_floor INPUT BYTES OUTPUT
 */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kChunk = 1 << 20 };

static int Fail(const char* szWhat, const char* szPath) {
    fprintf(stderr, "io_floor: %s %s\n", szWhat, szPath);
    return 1;
}

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: io_floor INPUT BYTES OUTPUT\n");
        return 2;
    }
    const long long nOut = atoll(argv[2]);
    char* pBuf = malloc(kChunk);
    if (!pBuf) return 1;

    /* The input as the converter reads it: through to its end. */
    int fd = open(argv[1], O_RDONLY);
    if (fd < 0) return Fail("cannot open", argv[1]);
    long long nIn = 0;
    ssize_t n;
    while ((n = read(fd, pBuf, kChunk)) > 0) nIn += n;
    close(fd);
    if (n < 0) return Fail("cannot read", argv[1]);
    /* Bytes that are not all zero, so that no file system can store them as a hole. */
    for (size_t i = (size_t)(nIn < kChunk ? nIn : kChunk); i < kChunk; ++i) pBuf[i] = (char)i;

    const size_t nPath = strlen(argv[3]);
    char* szTemp = malloc(nPath + 8);
    if (!szTemp) return 1;
    memcpy(szTemp, argv[3], nPath);
    memcpy(szTemp + nPath, ".XXXXXX", 8);
    fd = mkstemp(szTemp);
    if (fd < 0) return Fail("cannot create", szTemp);
    for (long long nDone = 0; nDone < nOut;) {
        const size_t nTake = (size_t)(nOut - nDone < kChunk ? nOut - nDone : kChunk);
        if (write(fd, pBuf, nTake) != (ssize_t)nTake) {
            unlink(szTemp);
            return Fail("cannot write", szTemp);
        }
        nDone += (long long)nTake;
    }
    if (fdatasync(fd) != 0 || close(fd) != 0 || rename(szTemp, argv[3]) != 0) {
        unlink(szTemp);
        return Fail("cannot finish", argv[3]);
    }
    /* The rename itself reaches the disk with its folder. */
    const char* pSlash = strrchr(argv[3], '/');
    if (pSlash) szTemp[pSlash - argv[3] + (pSlash == argv[3])] = '\0';
    fd = open(pSlash ? szTemp : ".", O_RDONLY | O_DIRECTORY);
    if (fd < 0 || fsync(fd) != 0) return Fail("cannot flush the folder of", argv[3]);
    close(fd);
    free(szTemp);
    free(pBuf);
    return 0;
}
