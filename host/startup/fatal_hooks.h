// The host's part of the fatal path after a device failure
// (gpu/access/cuda_fatal.h): the failing thread gets there holding no lock.
#pragma once

// [a thread that fails while another ends the program] Cuda_Fatal_Wait: the
// GUI thread goes on taking its messages and the calls other threads carry
// to it (the first failing thread's message and question among them) until
// the program ends; any other thread answers 0 at once and sleeps. A GUI
// thread that failed inside a call another thread carried to it (the first
// one's message or question, on whose end that thread waits) answers 1: that
// call never returns now, so the GUI thread ends the program itself.
int Main_Fatal_Wait();

// [the failing thread] Cuda_Fatal_End: the error boxes still queued for the
// GUI thread (those of the emergency save among them) are shown there, and
// this thread waits until they are closed, before the program ends.
void Main_Fatal_End();
