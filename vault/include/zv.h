/* The zenk_vault call interface.
 *
 * One JSON request in, one JSON reply out. The reply buffer belongs to the
 * caller until it is handed back to zv_free, which wipes and releases it.
 * Both functions may be called from any thread at any time; there is no
 * initialisation call. */
#ifndef ZENK_VAULT_INCLUDE_ZV_H_
#define ZENK_VAULT_INCLUDE_ZV_H_

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define ZV_EXPORT __declspec(dllexport)
#else
#define ZV_EXPORT __attribute__((visibility("default")))
#endif

/* Runs the request held in the request_length bytes at `request` (UTF-8
 * JSON; no terminating zero is read; `request` may be null only when
 * request_length is 0). Stores the reply's length in *reply_length and
 * returns the reply (UTF-8 JSON, not zero-terminated). The request bytes are
 * never modified or kept. */
ZV_EXPORT uint8_t* zv_call(const uint8_t* request, size_t request_length,
                           size_t* reply_length);

/* Overwrites the reply with zeros and releases it. Does nothing when reply is
 * null or reply_length is 0. reply_length must be the value zv_call stored. */
ZV_EXPORT void zv_free(uint8_t* reply, size_t reply_length);

/* The two functions' types, for a caller that loads the library at run time
 * (GetProcAddress, dlsym) instead of linking it. */
typedef uint8_t* (*zv_call_fn)(const uint8_t* request, size_t request_length,
                               size_t* reply_length);
typedef void (*zv_free_fn)(uint8_t* reply, size_t reply_length);

#ifdef __cplusplus
}
#endif

#endif /* ZENK_VAULT_INCLUDE_ZV_H_ */
