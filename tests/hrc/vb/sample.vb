' A console program
Imports System
#Region "Main"
Module Program
    Sub Main(args As String())
        Dim count As Integer = &HFF
        Dim name As String = "Ada ""the first"""
        REM an old comment
        If count > 10 AndAlso True Then
            Console.WriteLine("Hello, " & name)
        End If
    End Sub
End Module
#End Region
