/* Asynchronous I/O layer: one worker per open device runs the drivers'
 * blocking calls and posts each completion to the caller's window. */
#ifndef ORVELIN_PONTREL_H
#define ORVELIN_PONTREL_H

#include <stdint.h>

#include "port/handles.h"
#include "remote/RmtTransData.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Devices. */
#define IO_DEVICE_GPIB 0
#define IO_DEVICE_RS232C 1
#define IO_DEVICE_ETHERNET 2
#define IO_DEVICE_NONE 3

/* Completion codes (wParam of the completion message). */
#define IO_DONE_PUTS 4
#define IO_DONE_GETS 5
#define IO_DONE_WRITE 6
#define IO_DONE_READ 7
#define IO_DONE_TER 11

/* Worker thread messages. */
#define IOM_QUIT 1024
#define IOM_GETS 1025
#define IOM_PUTS 1026
#define IOM_READ 1027
#define IOM_WRITE 1028
#define IOM_TER 1029

int wfopen(int device);
int wfclose(int handle);
int wfgets(HWND window, UINT message, char *buffer, int size, RMTTRANSDATA *block);
int wfputs(HWND window, UINT message, const char *text);
int wfread(HWND window, UINT message, char *buffer, int count, int size);
int wfwrite(HWND window, UINT message, const void *data, int count, int size);
int wter_io(HWND window, UINT message, int mode);
int io_rtc(short *mode);
int io_wtc(int mode);
int io_rtm(int value);
int io_wtm(int value);
int wioctl(int request, void *data);
int write_accept_flag(int flag);
int read_accept_flag(short *flag);
int write_local_flag(int flag);
int read_local_flag(short *flag);
int read_llo_status(short *status);

#ifdef __cplusplus
}
#endif

#endif
