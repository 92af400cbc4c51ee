// Vertex and pixel shader
#include "common.hlsli"
cbuffer PerFrame : register(b0) { float4x4 viewProj; float time; };
Texture2D tex : register(t0);
SamplerState smp : register(s0);
struct VSOut { float4 pos : SV_POSITION; float2 uv : TEXCOORD0; };
float4 PSMain(VSOut input) : SV_TARGET {
    float3 c = tex.Sample(smp, input.uv).rgb * 0.5f;
    return float4(c, 1.0);
}
