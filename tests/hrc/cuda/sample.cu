// Add two vectors on the GPU
#include <cuda_runtime.h>
__global__ void add(const float* a, const float* b, float* c, int n) {
    int i = blockIdx.x * blockDim.x + threadIdx.x;
    if (i < n) c[i] = a[i] + b[i];
}
int main() {
    float *a = nullptr;
    cudaMalloc(&a, 1024 * sizeof(float));
    add<<<4, 256>>>(a, a, a, 1024);
    cudaDeviceSynchronize();
    return 0;
}
