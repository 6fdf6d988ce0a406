#pragma once
// A per-thread hook that the long loops of loading, converting and writing call at safe
// points: between blocks of 64k samples or a few MB of I/O, holding no lock and nothing
// another thread waits for. A task's worker sets it so that Pause can hold the worker in
// the middle of a big file; elsewhere it stays unset and costs one thread-local load per
// block.
using CheckpointHook = void (*)(void* context);

struct SCheckpoint
{
    CheckpointHook hook = nullptr;
    void* context = nullptr;
};

inline thread_local SCheckpoint t_checkpoint;

// Sets (or, with null, clears) the calling thread's hook.
inline void SetThreadCheckpoint(CheckpointHook hook, void* context)
{
    t_checkpoint = SCheckpoint{hook, context};
}

inline void PassCheckpoint()
{
    if (t_checkpoint.hook != nullptr)
        t_checkpoint.hook(t_checkpoint.context);
}
