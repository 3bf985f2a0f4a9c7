#include "model/Arena.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {
// Small scores stay small; a large one soon gets blocks of a huge page each, which the kernel can
// map with one fault instead of 512.
constexpr size_t kFirstBlock = size_t{16} << 10;
constexpr size_t kHugePage = size_t{2} << 20;
} // namespace

struct CArena::Block {
    Block* pPrev;
    size_t nSize;
    bool bMapped;
};

CArena::~CArena() {
    for (Block* p = m_pLast; p;) {
        Block* pPrev = p->pPrev;
        if (p->bMapped)
            munmap(p, p->nSize);
        else
            std::free(p);
        p = pPrev;
    }
}

void* CArena::AllocateSlow(size_t n, size_t nAlign) {
    const size_t nHeader = (sizeof(Block) + 15) & ~size_t{15};
    size_t nSize = std::max(m_nNextSize, kFirstBlock);
    m_nNextSize = std::min(nSize * 2, kHugePage);
    if (nSize < nHeader + n + nAlign) nSize = nHeader + n + nAlign;

    void* pMem = nullptr;
    bool bMapped = false;
    if (nSize == kHugePage) {
        // Twice the size, so that an aligned huge page lies inside; the rest is given back.
        void* pMap = mmap(nullptr, 2 * kHugePage, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pMap != MAP_FAILED) {
            const auto nMap = reinterpret_cast<uintptr_t>(pMap);
            const uintptr_t nAligned = (nMap + kHugePage - 1) & ~(kHugePage - 1);
            if (nAligned > nMap) munmap(pMap, nAligned - nMap);
            const uintptr_t nTail = nAligned + kHugePage;
            if (nTail < nMap + 2 * kHugePage)
                munmap(reinterpret_cast<void*>(nTail), nMap + 2 * kHugePage - nTail);
            pMem = reinterpret_cast<void*>(nAligned);
            madvise(pMem, kHugePage, MADV_HUGEPAGE);
            bMapped = true;
        }
    }
    if (!pMem) {
        pMem = std::malloc(nSize);
        if (!pMem) throw std::bad_alloc();
    }
    Block* pBlock = static_cast<Block*>(pMem);
    pBlock->pPrev = m_pLast;
    pBlock->nSize = nSize;
    pBlock->bMapped = bMapped;
    m_pLast = pBlock;
    m_nReserved += nSize;
    m_pPos = static_cast<char*>(pMem) + nHeader;
    m_pEnd = static_cast<char*>(pMem) + nSize;
    return Allocate(n, nAlign);
}
