// The program the test programs' precompiled GoogleTest header is built
// with (an executable, so that it is compiled as they are); it has no test.
