#pragma once
// Which optional vector instructions the processor running us has. Asked
// once; the answer selects between a pixel kernel's AVX2 and plain forms,
// which give identical results. Setting OMZ_NO_AVX2 in the environment
// forces the plain forms (tests and benchmarks compare both).
bool OMZ_CpuHasAvx2();
