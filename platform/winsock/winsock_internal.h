// Internal to platform/winsock: helpers shared by its source files.
#pragma once

#include "platform/winsock/winsock.h"

// The WinSock number for a C library errno value: the one place they are mapped.
int ZentWsaErrorFromErrno(int error);

// Sets WSAGetLastError from errno and returns SOCKET_ERROR.
int ZentFailFromErrno();

// Sets WSAGetLastError to `error` and returns SOCKET_ERROR.
int ZentFail(int error);

// True when WinSock is started; otherwise sets WSANOTINITIALISED and returns false.
bool ZentRequireStartup();

// Hooks from the data calls into WSAAsyncSelect: the calls that re-enable a notification.
void ZentAsyncReenable(SOCKET s, LONG events);
void ZentAsyncForget(SOCKET s);
void ZentAsyncNoteConnecting(SOCKET s);
// True when WSAAsyncSelect made `s` non-blocking (FIONBIO may not turn that off).
bool ZentAsyncIsRegistered(SOCKET s);
