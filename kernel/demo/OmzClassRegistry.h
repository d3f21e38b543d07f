#pragma once
// The layer and resource classes a demo can create, by class name: the
// demo's factories and its file reader look them up here. Each class
// registers itself from its own source file with OMZ_REGISTER_LAYER or
// OMZ_REGISTER_RESOURCE (or OMZ_REGISTER_SYNC_TRACK), giving its factory's name and the format of the
// default names the factory gives (numbered by a process-wide counter per
// factory).
#include <string>
#include <vector>

class COmzDemo;
class COmzModifiable;

enum class OMZ_ClassKind { Layer, Resource, SyncTrack };

struct OMZ_ClassEntry {
    const char* className;   // element name in documents, as GetClass gives it
    const char* factoryName; // "AddLayerSprite", ...
    const char* nameFormat;  // "sprite image %d", ...
    OMZ_ClassKind kind;
    COmzModifiable* (*create)(COmzDemo* demo);
    int counter;             // objects made by the factory in this process
};

class OMZ_ClassRegistry {
public:
    static void Register(const OMZ_ClassEntry& entry);
    // Null when no class of that name and kind is registered.
    static OMZ_ClassEntry* FindClass(const std::string& className, OMZ_ClassKind kind);
    static OMZ_ClassEntry* FindFactory(const std::string& factoryName);
    // Every registered class, in the order of registration.
    static std::vector<const OMZ_ClassEntry*> GetClasses();
};

template <class T> COmzModifiable* OMZ_CreateLayer(COmzDemo* demo) { return new T(demo); }
template <class T> COmzModifiable* OMZ_CreateResource(COmzDemo*) { return new T(); }
template <class T> COmzModifiable* OMZ_CreateSyncTrack(COmzDemo* demo) { return new T(demo); }

struct OMZ_ClassRegistrar {
    explicit OMZ_ClassRegistrar(const OMZ_ClassEntry& entry) { OMZ_ClassRegistry::Register(entry); }
};

#define OMZ_REGISTER_LAYER(Class, factory, format)                                                               \
    static const OMZ_ClassRegistrar s_register##Class(                                                          \
        OMZ_ClassEntry{#Class, factory, format, OMZ_ClassKind::Layer, &OMZ_CreateLayer<Class>, 0})
#define OMZ_REGISTER_RESOURCE(Class, factory, format)                                                            \
    static const OMZ_ClassRegistrar s_register##Class(                                                          \
        OMZ_ClassEntry{#Class, factory, format, OMZ_ClassKind::Resource, &OMZ_CreateResource<Class>, 0})
#define OMZ_REGISTER_SYNC_TRACK(Class, factory, format)                                                          \
    static const OMZ_ClassRegistrar s_register##Class(                                                          \
        OMZ_ClassEntry{#Class, factory, format, OMZ_ClassKind::SyncTrack, &OMZ_CreateSyncTrack<Class>, 0})
