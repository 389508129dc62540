// The per-frame half of the scene runtime: evaluation, rendering and the
// depth-sorted transparent list.
#include <vrex/Engine.h>

#include <vrex/OpenGL/GLFunctions.h>


#include <cmath>
#include <cstring>

namespace {

void unbindNothing() {}

// Weights below this magnitude are skipped (the float nearest to 0.0001).
const double kWeightThreshold = static_cast<double>(0.0001f);

// The binding a cache entry names, or null for -1, a bad index or a free slot.
template <class Binding>
const Binding* boundAt(const std::vector<Binding>& table, int index)
{
    if (static_cast<unsigned>(index) >= table.size() || table[index].desc == nullptr)
        return nullptr;
    return &table[index];
}

} // namespace

DrawNode* sortTransparent(DrawNode* list)
{
    if (list == nullptr)
        return nullptr;
    // Bottom-up merge sort of the linked list: runs of length k are merged in
    // pairs, k doubling each pass, until a pass makes at most one merge.
    for (size_t k = 1;; k *= 2) {
        DrawNode* p = list;
        DrawNode* head = nullptr;
        DrawNode* tail = nullptr;
        int merges = 0;
        while (p != nullptr) {
            ++merges;
            DrawNode* q = p;
            size_t pLeft = 0;
            while (pLeft < k && q != nullptr) {
                ++pLeft;
                q = q->next;
            }
            size_t qLeft = k;
            while (pLeft > 0 || (qLeft > 0 && q != nullptr)) {
                DrawNode* taken;
                // The first run's node goes first only when the second run's
                // node is strictly nearer; ties take the second run's node.
                if (pLeft > 0 && (qLeft == 0 || q == nullptr || q->depth < p->depth)) {
                    taken = p;
                    p = p->next;
                    --pLeft;
                } else {
                    taken = q;
                    q = q->next;
                    --qLeft;
                }
                if (tail != nullptr)
                    tail->next = taken;
                else
                    head = taken;
                tail = taken;
            }
            p = q;
        }
        tail->next = nullptr;
        list = head;
        if (merges <= 1)
            return list;
    }
}

UnbindFunc drawTransparent(DrawNode* list, UnbindFunc current)
{
    DrawNode* node = sortTransparent(list);
    while (node != nullptr) {
        current = node->draw(node, current);
        node = node->next; // read only once the draw has returned
    }
    return current;
}

namespace vrex {

void Engine::evaluate(int group)
{
    Group* target = groupAt(group);
    if (target == nullptr)
        return;
    for (Instance* instance : target->instances)
        evaluateInstance(instance);
}

void Engine::evaluateInstance(Instance* instance)
{
    if (instance == nullptr)
        return;
    for (int index : instance->inputCache) {
        const InputBinding* binding = boundAt(inputBindings, index);
        if (binding == nullptr)
            continue;
        for (int i = 0; i < binding->desc->count; ++i)
            binding->value[i] = 0.0f;
    }
    const ClassDesc& classDesc = *instance->classDesc;
    for (int index : instance->weightCache) {
        const WeightBinding* binding = boundAt(weightBindings, index);
        if (binding == nullptr)
            continue;
        // A NaN weight fails the test and is skipped like a small one.
        if (std::fabs(static_cast<double>(binding->weight)) >= kWeightThreshold)
            classDesc.accumulate(instance->data.data, binding->desc->id, binding->input,
                                 binding->param, binding->weight);
    }
    classDesc.evaluate(instance->data.data);
}

void Engine::render(int group, const Matrix4& view, const Matrix4& projection, float param)
{
    Group* target = groupAt(group);
    if (target == nullptr)
        return;
    alignas(16) Matrix4 viewCopy = view;
    alignas(16) Matrix4 projectionCopy = projection;

    RenderContext context;
    context.front = static_cast<unsigned char*>(arena.data);
    context.back = context.front + arena.size;
    context.unbind = unbindNothing;
    context.transparent = nullptr;

    glActiveTexture(GL_TEXTURE0);
    for (Instance* instance : target->instances)
        instance->classDesc->render(instance->data.data, &viewCopy, &projectionCopy, param, &context);

    if (context.transparent != nullptr) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        context.unbind = drawTransparent(context.transparent, context.unbind);
        glBlendFunc(GL_ONE, GL_ZERO);
        glDisable(GL_BLEND);
    }
    context.unbind();

    glUseProgram(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDisable(GL_CULL_FACE);
    glCullFace(GL_BACK);
}

} // namespace vrex
