#pragma once
// Our pixel loops are built for SSE2. On a thread that left the upper halves of the AVX
// registers in use (Qt's painting of B, G, R, A pixels does), every SSE instruction waits on a
// merge with them, and a frame's blend ran more than twice as slow. Clearing them first costs
// one instruction.

namespace gpu {

inline void ClearUpperVectorState()
{
#if defined(__x86_64__)
    static const bool hasAvx = __builtin_cpu_supports("avx");
    if (hasAvx) {
        // The clobbers keep any vector value the compiler holds out of the cleared halves.
        asm volatile("vzeroupper" ::: "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8",
                     "xmm9", "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15");
    }
#endif
}

} // namespace gpu
