// Loaded into melt (LD_PRELOAD) by the tests that render through MLT's
// avformat consumer. MLT 7.12's consumer_start (consumer_avformat.c) marks
// the consumer "running" only after pthread_create, and the new thread
// reads the mark once, after opening its encoder and the output: when melt
// is held off the CPU between the two, as under a parallel ctest, the
// thread finds it unset and stops at once. melt then exits 0 with an empty
// file, or waits for ever if the thread has already ended when the mark is
// set. scripts/melt-start-race.sh shows it with melt alone. Here that
// thread waits until the consumer's "running" has been set, whatever it
// was set to; every other thread and property goes through untouched.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>
#include <stdlib.h>
#include <string.h>

typedef int (*create_fn)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
typedef int (*set_int_fn)(void*, const char*, int);

struct Held {
    void* (*start)(void*);
    void* consumer;  // a consumer begins with its properties
    sem_t marked;
    struct Held* next;
};

static pthread_mutex_t heldLock = PTHREAD_MUTEX_INITIALIZER;
static struct Held* held;  // the threads not yet let go, any number

// Takes `h`, or the one held for `consumer` if `h` is null, off the list.
static struct Held* unhold(struct Held* h, const void* consumer) {
    pthread_mutex_lock(&heldLock);
    struct Held** at = &held;
    while (*at && *at != h && (h || (*at)->consumer != consumer)) at = &(*at)->next;
    struct Held* found = *at;
    if (found) *at = found->next;
    pthread_mutex_unlock(&heldLock);
    return found;
}

static create_fn realCreate;
static set_int_fn realSetInt;
static pthread_once_t found = PTHREAD_ONCE_INIT;

// Function and data pointers meet only through memcpy in ISO C.
static void findReal(void) {
    void* create = dlsym(RTLD_NEXT, "pthread_create");
    void* setInt = dlsym(RTLD_NEXT, "mlt_properties_set_int");
    memcpy(&realCreate, &create, sizeof realCreate);
    memcpy(&realSetInt, &setInt, sizeof realSetInt);
}

static int inAvformatModule(void* (*function)(void*)) {
    void* address;
    memcpy(&address, &function, sizeof address);
    Dl_info info;
    return dladdr(address, &info) && info.dli_fname && strstr(info.dli_fname, "libmltavformat.so");
}

static void* startWhenMarked(void* arg) {
    struct Held* h = arg;
    while (sem_wait(&h->marked) != 0) continue;  // only a signal interrupts it
    void* (*start)(void*) = h->start;
    void* consumer = h->consumer;
    sem_destroy(&h->marked);
    free(h);
    return start(consumer);
}

__attribute__((visibility("default"))) int pthread_create(pthread_t* thread,
                                                          const pthread_attr_t* attr,
                                                          void* (*start)(void*), void* arg) {
    pthread_once(&found, findReal);
    struct Held* h = inAvformatModule(start) ? malloc(sizeof *h) : NULL;
    if (!h || sem_init(&h->marked, 0, 0) != 0) {
        free(h);
        return realCreate(thread, attr, start, arg);
    }
    h->start = start;
    h->consumer = arg;
    pthread_mutex_lock(&heldLock);
    h->next = held;
    held = h;
    pthread_mutex_unlock(&heldLock);
    const int rc = realCreate(thread, attr, startWhenMarked, h);
    if (rc != 0) {
        unhold(h, NULL);
        sem_destroy(&h->marked);
        free(h);
    }
    return rc;
}

__attribute__((visibility("default"))) int mlt_properties_set_int(void* properties,
                                                                  const char* name, int value) {
    pthread_once(&found, findReal);
    const int rc = realSetInt(properties, name, value);
    if (name && strcmp(name, "running") == 0) {
        struct Held* h = unhold(NULL, properties);
        if (h) sem_post(&h->marked);
    }
    return rc;
}
