// The host's part of the fatal path after a device failure
// (gpu/access/cuda_fatal.h): the failing thread gets there holding no lock.
#pragma once

// [a thread that fails while another ends the program] Cuda_Fatal_Wait: the
// GUI thread goes on taking its messages and the calls other threads carry
// to it (the first failing thread's message and question among them) until
// the program ends; any other thread returns at once and sleeps.
void Main_Fatal_Wait();

// [the failing thread] Cuda_Fatal_End: the error boxes still queued for the
// GUI thread (those of the emergency save among them) are shown there, and
// this thread waits until they are closed, before the program ends.
void Main_Fatal_End();
