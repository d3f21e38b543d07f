#pragma once
// Numbers as the editor shows them.
//
// A value that rounds to zero at the decimals shown is shown as 0, never
// "-0.00": a turn read back from a matrix gives -0.0001 degrees as often as
// 0.0001.
double ShownValue(double value, int decimals);
