// Calls sinf and std::pow in code, with cosf only inside a comment and powf only inside a string
// literal.
float a = sinf(x); // cosf(y)
const char* s = "powf(1)"; float b = std::pow (a, 2.0f);
