#pragma once
// Which form the neighbourhood filters run in: their AVX2 form when the
// processor has it, else their plain form. Both give identical pixels;
// forcing the plain form lets tests and benchmarks compare the two.
bool OMZ_FilterUseAvx2();
void OMZ_FilterForcePlain(bool plain);
